#include "workreports/TraspasoPartes.h"

#include "core/PimbrelError.h"
#include "core/Rights.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/ReglasComun.h"

#include <memory>

namespace workreports {

namespace {

const QString kMenuTraspaso = QStringLiteral("&Traspaso de Partes Entre Obras...");

std::unique_ptr<data::Table> abre(TDMGeneral &dm, const QString &file, const QString &order)
{
    auto t = std::make_unique<data::Table>(*dm.BravonettaGeneral, file);
    t->setIndexFieldNames(order);
    t->open();
    return t;
}

struct Parte {
    int numero = 0;
    bool fact = false;
    ClaveParte clave;
};

// Copies `campos` of the current row of `src` into the current row of `dst`.
void copia(const data::Dataset &src, data::Dataset &dst, std::initializer_list<const char *> campos)
{
    for (const char *c : campos)
        dst.fieldByName(QLatin1String(c)).setValue(src.fieldByName(QLatin1String(c)).value());
}

} // namespace

ResultadoTraspaso TraspasaPartes(TDMGeneral &dm, const SeleccionPartes &sel, const QString &destino, bool mover,
                                 data::Progress *barra)
{
    ResultadoTraspaso r;
    if (!PermiteOperacion(dm, {kMenuTraspaso}, core::Modificacion))
        data::Abort();
    const QString origen = sel.obra.trimmed();
    const QString dest = destino.trimmed();
    if (origen.isEmpty())
        throw core::Error(QStringLiteral("No se ha indicado la obra de origen"));
    if (!ExisteObra(dm, origen))
        throw core::Error(QStringLiteral("No existe la obra ") + origen);
    if (dest.isEmpty())
        throw core::Error(QStringLiteral("No se ha indicado la obra de destino"));
    if (!ExisteObra(dm, dest))
        throw core::Error(QStringLiteral("No existe la obra ") + dest);
    if (dest == origen)
        throw core::Error(QStringLiteral("La obra de destino no puede ser la misma que la de origen"));

    // The reports, and everything that would stop one of them, before anything changes.
    auto partes = abre(dm, QStringLiteral("Partes.dbf"), QStringLiteral("NOBRA;DATA"));
    auto personal = abre(dm, QStringLiteral("PartePersonal.dbf"), QStringLiteral("NUMPART"));
    auto material = abre(dm, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("NUMPARTE"));
    auto industrial = abre(dm, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("NUMPARTE"));
    auto claves = abre(dm, QStringLiteral("Partes.dbf"), kClaveParte);
    QVector<Parte> lista;
    partes->setRange({origen});
    for (partes->first(); !partes->eof(); partes->next()) {
        const QDate fecha = partes->fieldByName(QStringLiteral("DATA")).asDate();
        if (sel.conFechas && ((sel.desde.isValid() && fecha < sel.desde) || (sel.hasta.isValid() && fecha > sel.hasta)))
            continue;
        lista.push_back({partes->fieldByName(QStringLiteral("NUMPART")).asInteger(),
                         partes->fieldByName(QStringLiteral("FACT")).asBoolean(), claveDe(*partes, "TIPO")});
    }
    partes->cancelRange();
    auto tieneLineas = [&](int n) {
        for (data::Table *t : {personal.get(), material.get(), industrial.get()}) {
            t->setRange({n});
            t->first();
            const bool hay = !t->eof();
            t->cancelRange();
            if (hay)
                return true;
        }
        return false;
    };
    for (const Parte &p : lista) {
        if (mover && p.fact && tieneLineas(p.numero))
            throw core::Error(QStringLiteral("No se puede modificar un parte Facturado.\nParte %1 del %2")
                                  .arg(p.numero)
                                  .arg(p.clave.fecha.toString(QStringLiteral("dd/MM/yyyy"))));
        ClaveParte enDestino = p.clave;
        enDestino.obra = dest;
        if (claves->findKey(enDestino.valores()))
            throw core::Error(QStringLiteral("La obra %1 ya tiene un parte del %2 (presupuesto %3, tipo %4): "
                                             "no se ha traspasado ningún parte")
                                  .arg(dest, p.clave.fecha.toString(QStringLiteral("dd/MM/yyyy")), p.clave.presup,
                                       p.clave.tipo));
    }

    if (barra) {
        barra->setMaximum(int(lista.size()));
        barra->setPosition(0);
    }
    data::WriteScope scope(mover ? QStringLiteral("Traspaso de Partes de Obra") : QStringLiteral("Copia de Partes de Obra"));
    ReglasPartes &reglas = *Reglas(dm);
    auto trabajo = abre(dm, QStringLiteral("TrabajoInd.dbf"), kClaveParte);
    auto totales = abre(dm, QStringLiteral("TotalParte.dbf"), kClaveParte);
    partes->setIndexFieldNames(QStringLiteral("NUMPART"));
    for (const Parte &p : lista) {
        if (!partes->findKey({p.numero}))
            continue;
        if (mover) {
            // The report keeps its number, project, type and date; only its works changes,
            // on the header, every line and work text, and the totals row.
            auto aDestino = [&](data::Table &t, const QVariantList &rango) {
                t.setRange(rango);
                data::rekeyRows(t, [&](data::Dataset &row) { row.fieldByName(QStringLiteral("NOBRA")).setAsString(dest); });
                t.cancelRange();
            };
            aDestino(*totales, p.clave.valores());
            for (data::Table *t : {personal.get(), material.get(), industrial.get()}) {
                t->setRange({p.numero});
                for (t->first(); !t->eof(); t->next()) {
                    t->edit();
                    t->fieldByName(QStringLiteral("NOBRA")).setAsString(dest);
                    t->post();
                }
                t->cancelRange();
            }
            aDestino(*trabajo, p.clave.valores());
            partes->edit();
            partes->fieldByName(QStringLiteral("NOBRA")).setAsString(dest);
            partes->post();
            reglas.ReescribeTotales(p.numero);
        } else {
            // A new report at the destination, numbered by the report numbering; not invoiced.
            data::Dataset &aux = *dm.PartesAux;
            int nuevo = 0;
            {
                data::CursorGuard keep(aux);
                aux.append();
                copia(*partes, aux, {"NUMPRE", "DATA", "TIPO", "DESCTREB", "NOTES"});
                aux.fieldByName(QStringLiteral("NOBRA")).setAsString(dest);
                aux.fieldByName(QStringLiteral("FACT")).setAsBoolean(false);
                aux.fieldByName(QStringLiteral("NUMPART")).setAsInteger(reglas.SiguienteNumeroParte());
                nuevo = reglas.GuardaParteNuevo(aux);
            }
            r.nuevos.push_back(nuevo);
            auto copiaLineas = [&](data::Table &t, const char *campoNum, const char *campoTipo,
                                   std::initializer_list<const char *> campos) {
                data::Table dst(*dm.BravonettaGeneral, t.tableName());
                dst.open();
                t.setRange({p.numero});
                for (t.first(); !t.eof(); t.next()) {
                    dst.append();
                    copia(t, dst, campos);
                    dst.fieldByName(QStringLiteral("NOBRA")).setAsString(dest);
                    dst.fieldByName(QLatin1String(campoNum)).setAsInteger(nuevo);
                    dst.fieldByName(QLatin1String(campoTipo)).setAsString(p.clave.tipo);
                    dst.post();
                }
                t.cancelRange();
            };
            copiaLineas(*personal, "NUMPART", "TIPO",
                        {"NUMPRE", "DATA", "CODI", "NOMBRE", "CANTFACT", "PREUFACT", "CANTHN", "CANTHE", "PREUCOSTHN",
                         "PREUCOSTHE"});
            copiaLineas(*material, "NUMPARTE", "TIPPART",
                        {"TIPO", "CODMAT", "DESC", "CANT", "PREUFACT", "DATA", "PREUCOST", "NUMPRE", "CAPCOST", "PARTCOST"});
            copiaLineas(*industrial, "NUMPARTE", "TIPO",
                        {"DATA", "CODPROV", "DESCIND", "CANT", "PCOST", "PFACT", "NUMFRA", "NUMPRE", "CAPCOST", "PARTCOST",
                         "COMP", "NUMAP", "DTO", "TEXTLIN"});
            // The copy shows its totals at once.
            reglas.ReescribeTotales(nuevo);
        }
        ++r.partes;
        if (barra) {
            barra->step();
            barra->checkCancelled();
        }
    }
    scope.commit();
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.Partes), static_cast<data::Dataset *>(dm.PartesPersonal),
                             static_cast<data::Dataset *>(dm.ParteMaterial), static_cast<data::Dataset *>(dm.ParteIndustriales),
                             static_cast<data::Dataset *>(dm.PartesAux), static_cast<data::Dataset *>(dm.TotalParte)})
        if (d->active() && !d->editing())
            d->refresh();
    return r;
}

} // namespace workreports
