#include "workreports/OperacionesPartes.h"

#include "core/PimbrelError.h"
#include "core/Rights.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/ReglasComun.h"
#include "workreports/ReglasPartes.h"
#include "workreports/ResumenParte.h"

#include <QSet>

#include <memory>
#include <optional>

namespace workreports {

namespace {

const QString kMenuBorrar = QStringLiteral("B&orrar Partes de Trabajo...");
const QString kMenuRecalculaObra = QStringLiteral("&Seleccionar una Obra...");
const QString kMenuRecalculaTodas = QStringLiteral("&Todas las Obras...");

void paso(data::Progress *barra)
{
    if (barra) {
        barra->step();
        barra->checkCancelled();
    }
}

void empieza(data::Progress *barra, int maximo)
{
    if (barra) {
        barra->setMaximum(maximo);
        barra->setPosition(0);
    }
}

std::unique_ptr<data::Table> abre(TDMGeneral &dm, const QString &file, const QString &order)
{
    auto t = std::make_unique<data::Table>(*dm.BravonettaGeneral, file);
    t->setIndexFieldNames(order);
    t->open();
    return t;
}

bool entraEnFechas(const SeleccionPartes &sel, const QDate &fecha)
{
    return !sel.conFechas || ((!sel.desde.isValid() || fecha >= sel.desde) && (!sel.hasta.isValid() || fecha <= sel.hasta));
}

} // namespace

bool ExisteObra(TDMGeneral &dm, const QString &codigo, QString *nombre)
{
    const QString code = codigo.trimmed();
    if (code.isEmpty())
        return false;
    data::Dataset &obras = *dm.ObrasAux;
    data::CursorGuard keep(obras);
    obras.setFiltered(false);
    obras.cancelRange();
    if (!obras.locate(QStringLiteral("NUMP"), {code}))
        return false;
    if (nombre)
        *nombre = obras.fieldByName(QStringLiteral("DENOM")).asString().trimmed();
    return true;
}

bool PermiteOperacion(TDMGeneral &dm, const QStringList &menus, int nivel)
{
    if (!dm.Usuarios || !dm.Usuarios->active())
        return true;
    const core::UsuarioActual u = core::UsuarioActual::De(*dm.Usuarios);
    if (!u.hayUsuarios)
        return true;
    const core::UserRights rights = core::UserRights::Load(*dm.BravonettaGeneral, u.codigo);
    for (const QString &menu : menus)
        if (rights.Enabled(menu) && rights.Level(menu) >= nivel)
            return true;
    data::prompt().error(QStringLiteral("No tiene permiso para realizar esta operación"), data::caption::Error);
    return false;
}

QVector<int> PartesBorrables(TDMGeneral &dm, const SeleccionPartes &sel)
{
    QVector<int> out;
    auto partes = abre(dm, QStringLiteral("Partes.dbf"), QStringLiteral("NOBRA;DATA"));
    partes->setRange({sel.obra.trimmed()});
    for (partes->first(); !partes->eof(); partes->next()) {
        if (!entraEnFechas(sel, partes->fieldByName(QStringLiteral("DATA")).asDate()))
            continue;
        if (partes->fieldByName(QStringLiteral("FACT")).asBoolean())
            throw core::Error(QStringLiteral("No puede eliminarse un parte de obra facturado."));
        out.push_back(partes->fieldByName(QStringLiteral("NUMPART")).asInteger());
    }
    for (int n : out)
        recorreRango(*dm.ParteMaterialAux, QStringLiteral("NUMPARTE"), {n}, [](data::Dataset &l) {
            if (l.fieldByName(QStringLiteral("COMP")).asBoolean())
                throw core::Error(QStringLiteral("No se puede borrar el parte. Tiene suministros comprobados."));
            if (l.fieldByName(QStringLiteral("COMPFRA")).asBoolean())
                throw core::Error(kLineaEnlazada);
        });
    return out;
}

void BorraPartes(TDMGeneral &dm, const QVector<int> &numeros, data::Progress *barra)
{
    data::Table &p = *dm.Partes;
    data::CursorGuard keep(p);
    data::TagGuard<data::Dataset> mark(p, 1);
    data::ControlsGuard quiet(p);
    abreVista(p, QStringLiteral("NUMPART"));
    empieza(barra, int(numeros.size()));
    for (int n : numeros) {
        if (p.findKey({n}))
            p.deleteRecord();
        paso(barra);
    }
}

int BorraPartesObra(TDMGeneral &dm, const SeleccionPartes &sel, data::Progress *barra)
{
    if (!PermiteOperacion(dm, {kMenuBorrar}, core::AccesoTotal))
        data::Abort();
    if (sel.obra.trimmed().isEmpty())
        throw core::Error(QStringLiteral("No se ha indicado la obra a Borrar"));
    if (!ExisteObra(dm, sel.obra))
        throw core::Error(QStringLiteral("No existe la obra ") + sel.obra.trimmed());
    // Every report of the range is looked at before the first one goes: a refusal halfway
    // would leave the works half deleted.
    const QVector<int> numeros = PartesBorrables(dm, sel);
    // The progress says which part of each report is going.
    ReglasPartes *reglas = Reglas(dm);
    struct Fases {
        ReglasPartes *r;
        ~Fases()
        {
            if (r)
                r->FaseBorrado = nullptr;
        }
    } fases{barra ? reglas : nullptr};
    if (fases.r)
        fases.r->FaseBorrado = [barra](const QString &texto) { barra->setText(texto); };
    data::WriteScope scope(QStringLiteral("Borrado de Partes de Obra"));
    BorraPartes(dm, numeros, barra);
    scope.commit();
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.Partes), static_cast<data::Dataset *>(dm.PartesPersonal),
                             static_cast<data::Dataset *>(dm.ParteMaterial), static_cast<data::Dataset *>(dm.PartesAux),
                             static_cast<data::Dataset *>(dm.PartesPersonalAux), static_cast<data::Dataset *>(dm.ParteMaterialAux)})
        if (d->active() && !d->editing())
            d->refresh();
    return int(numeros.size());
}

void RecalculaTotalesParte(TDMGeneral &dm, data::Dataset &partes)
{
    const int numPart = partes.fieldByName(QStringLiteral("NUMPART")).asInteger();
    const ClaveParte clave = claveDe(partes, "TIPO");
    data::WriteScope scope(QStringLiteral("Recálculo del parte de trabajo"));
    // Rows of the key left by a duplicate or an earlier number go; the report's own row is
    // written again from its lines.
    borraRango(*dm.TotalParte, kClaveParte, clave.valores(), {});
    Reglas(dm)->ReescribeTotales(numPart, clave);
    scope.commit();
}

ResultadoRecalculo RecalculaPartes(TDMGeneral &dm, const QString &obra, data::Progress *barra)
{
    ResultadoRecalculo r;
    const QString codigo = obra.trimmed();
    if (!codigo.isEmpty() && !ExisteObra(dm, codigo))
        throw core::Error(QStringLiteral("No existe la obra ") + codigo);
    if (!PermiteOperacion(dm, {codigo.isEmpty() ? kMenuRecalculaTodas : kMenuRecalculaObra}, core::Modificacion))
        data::Abort();

    // The reports to go through, in key order, read before anything changes.
    QVector<int> numeros;
    {
        auto partes = abre(dm, QStringLiteral("Partes.dbf"), kClaveParte);
        if (!codigo.isEmpty())
            partes->setRange({codigo});
        for (partes->first(); !partes->eof(); partes->next())
            numeros.push_back(partes->fieldByName(QStringLiteral("NUMPART")).asInteger());
    }
    // Each report's totals rows are deleted and written again with the report, in its write:
    // a cancel or a failure leaves the reports not done with the totals they had.

    data::Table &p = *dm.Partes;
    data::CursorGuard keepP(p);
    data::ControlsGuard quiet(p);
    abreVista(p, QStringLiteral("NUMPART"));
    // One cursor per order: switching a cursor's order, or lifting its range, lays out the
    // whole table again.
    auto personal = abre(dm, QStringLiteral("PartePersonal.dbf"), QStringLiteral("NUMPART"));
    auto material = abre(dm, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("NUMPARTE"));
    auto industrial = abre(dm, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("NUMPARTE"));
    auto personalClave = abre(dm, QStringLiteral("PartePersonal.dbf"), kClaveParte);
    auto materialClave = abre(dm, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("NOBRA;NUMPRE;TIPPART;DATA"));
    auto industrialClave = abre(dm, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV"));
    auto cabeceras = abre(dm, QStringLiteral("Partes.dbf"), kClaveParte);
    data::Dataset &trabajadores = *dm.PersonalAux;
    data::CursorGuard keepTrab(trabajadores);
    abreVista(trabajadores, QStringLiteral("CODI"));

    RecalculoParte recalculo(dm);
    empieza(barra, int(numeros.size()));
    // The reports are written in batches: each report is still whole or untouched, but a batch
    // keeps one journal for all its reports instead of making and removing a file for each. A
    // failure puts back the reports of its batch (as they were: the next run does them); a
    // cancel keeps every report done.
    constexpr int kPartesPorLote = 100;
    std::optional<data::WriteScope> lote;
    int enLote = 0;
    for (int n : numeros) {
        if (barra && barra->cancelled()) {
            r.cancelado = true;
            break;
        }
        if (lote && enLote >= kPartesPorLote) {
            lote->commit();
            lote.reset();
        }
        if (!lote) {
            lote.emplace(QStringLiteral("Recálculo de Partes de Trabajo"));
            enLote = 0;
        }
        ++enLote;
        if (!p.findKey({n})) {
            if (barra)
                barra->step();
            continue;   // gone as the duplicate of a report done before
        }
        if (barra)
            barra->setText(QStringLiteral("%1 - %2")
                               .arg(p.fieldByName(QStringLiteral("DATA")).asDate().toString(QStringLiteral("dd/MM/yyyy")))
                               .arg(n));
        // A report without a date cannot be keyed: it goes through the header rule, which asks.
        if (p.fieldByName(QStringLiteral("DATA")).isNull()) {
            data::WriteScope scope(QStringLiteral("Recálculo de Partes de Trabajo"));
            p.deleteRecord();
            scope.commit();
            if (barra)
                barra->step();
            continue;
        }
        const ClaveParte clave = claveDe(p, "TIPO");
        const QString tipo = clave.tipo;

        data::WriteScope scope(QStringLiteral("Recálculo de Partes de Trabajo"));
        // The headers of the key: the number kept is the first, or the first invoiced one when
        // any is (an invoiced report is never the one that goes).
        QVector<int> delaClave;
        int facturados = 0, guardado = 0;
        cabeceras->setRange(clave.valores());
        for (cabeceras->first(); !cabeceras->eof(); cabeceras->next()) {
            const int num = cabeceras->fieldByName(QStringLiteral("NUMPART")).asInteger();
            delaClave.push_back(num);
            if (cabeceras->fieldByName(QStringLiteral("FACT")).asBoolean()) {
                if (facturados++ == 0)
                    guardado = num;
            }
        }
        if (guardado == 0)
            guardado = delaClave.isEmpty() ? n : delaClave.first();
        // Two invoiced reports of one key stay as they are: moving lines between them would
        // change what was billed. With one, it is the number kept.
        const bool reKey = facturados <= 1;

        if (reKey) {
            // A report whose lines lost their key is found by its number: they take its type.
            auto tipoPorNumero = [&](data::Table &porClave, data::Table &porNumero, const char *campoTipo) {
                porClave.setRange(clave.valores());
                porClave.first();
                if (!porClave.eof())
                    return;
                porNumero.setRange({guardado});
                data::Field &fTipo = porNumero.fieldByName(QLatin1String(campoTipo));
                for (porNumero.first(); !porNumero.eof(); porNumero.next())
                    if (fTipo.asString() != tipo) {
                        porNumero.edit();
                        fTipo.setAsString(tipo);
                        porNumero.post();
                    }
            };
            tipoPorNumero(*personalClave, *personal, "TIPO");
            tipoPorNumero(*materialClave, *material, "TIPPART");
            tipoPorNumero(*industrialClave, *industrial, "TIPO");
            // The key's other headers go, its lines and work texts take the kept number and its
            // totals are written again from them.
            recalculo.Recalcula(guardado, clave);
            r.duplicados += int(delaClave.size()) - 1;
            if (delaClave.size() > 1)
                p.refresh();
        } else {
            // Two invoiced reports of one key each keep their own lines and totals.
            Reglas(dm)->ReescribeTotales(n);
        }
        if (!p.findKey({guardado})) {
            scope.commit();
            if (barra)
                barra->step();
            continue;
        }

        // Labour lines without a category take their worker's.
        personal->setRange({guardado});
        for (personal->first(); !personal->eof(); personal->next()) {
            if (!personal->fieldByName(QStringLiteral("CODCATE")).asString().trimmed().isEmpty())
                continue;
            if (!trabajadores.findKey({personal->fieldByName(QStringLiteral("CODI")).asString()}))
                continue;
            // A worker without a category has none to give: the line is not written again.
            const QString categoria = trabajadores.fieldByName(QStringLiteral("CATEPRO")).asString();
            if (categoria.trimmed().isEmpty())
                continue;
            personal->edit();
            personal->fieldByName(QStringLiteral("CODCATE")).setAsString(categoria);
            personal->post();
        }
        scope.commit();
        ++r.partes;
        if (barra)
            barra->step();
    }
    if (!r.cancelado && !codigo.isEmpty()) {
        // A works recalculated whole keeps no totals row of a report that is gone.
        if (!lote)
            lote.emplace(QStringLiteral("Recálculo de Partes de Trabajo"));
        QSet<int> vivos;
        {
            auto partes = abre(dm, QStringLiteral("Partes.dbf"), kClaveParte);
            partes->setRange({codigo});
            for (partes->first(); !partes->eof(); partes->next())
                vivos.insert(partes->fieldByName(QStringLiteral("NUMPART")).asInteger());
        }
        auto totales = abre(dm, QStringLiteral("TotalParte.dbf"), QStringLiteral("NOBRA;DATA"));
        totales->setRange({codigo});
        std::vector<data::Bookmark> huerfanos;
        for (totales->first(); !totales->eof(); totales->next())
            if (!vivos.contains(totales->fieldByName(QStringLiteral("NUMPART")).asInteger()))
                huerfanos.push_back(totales->bookmark());
        for (data::Bookmark b : huerfanos) {
            totales->gotoBookmark(b);
            totales->deleteRecord();
        }
    }
    if (lote)
        lote->commit();
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.PartesPersonal), static_cast<data::Dataset *>(dm.ParteMaterial),
                             static_cast<data::Dataset *>(dm.ParteIndustriales), static_cast<data::Dataset *>(dm.TotalParte)})
        if (d->active() && !d->editing())
            d->refresh();
    return r;
}

} // namespace workreports
