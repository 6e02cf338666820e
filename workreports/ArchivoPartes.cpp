/*
 * Copies the work reports of one works into tables in a folder and puts them back. Archiving fixes
 * the list of report numbers, rebuilds the six tables, copies header by header with the rows that
 * belong to each, and deletes the originals only after the copy is finished. Restoring runs inside
 * one write scope: the present reports go, the headers come in, and a map from old to new numbers
 * is filled on the way. Lines, texts and cards look their number up in that map, so headers must
 * come first.
 */
#include "workreports/ArchivoPartes.h"

#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/OperacionesPartes.h"
#include "workreports/ReglasComun.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <memory>

namespace workreports {

namespace {

const QString kPartes = QStringLiteral("Partes.dbf");
const QString kPersonal = QStringLiteral("PartePersonal.dbf");
const QString kMaterial = QStringLiteral("ParteMaterial.dbf");
const QString kIndustrial = QStringLiteral("ParteIndustrial.dbf");
const QString kTrabajo = QStringLiteral("TrabajoInd.dbf");
const QString kDataParte = QStringLiteral("DataParte.dbf");

// Copies the data fields the two rows have in common.
void copiaCampos(const data::Dataset &src, data::Dataset &dst, const QStringList &salvo = {})
{
    // Fields are matched by name, not position, so tables of differing structure can be copied; a
    // field missing from the source keeps what the new row gave it.
    for (const auto &f : src.fields()) {
        // The names in `salvo` are left for the caller to fill in before posting.
        if (f->isCalculated() || salvo.contains(f->fieldName()))
            continue;
        if (data::Field *t = dst.findField(f->fieldName()); t && !t->isCalculated())
            t->setValue(f->value());
    }
}

void copiaFila(const data::Dataset &src, data::Dataset &dst)
{
    dst.append();
    copiaCampos(src, dst);
    dst.post();
}

// The order is set before the table is opened; without one the table keeps its default order. The
// caller owns the open table.
std::unique_ptr<data::Table> abre(data::Connection &c, const QString &file, const QString &order = {})
{
    auto t = std::make_unique<data::Table>(c, file);
    if (!order.isEmpty())
        t->setIndexFieldNames(order);
    t->open();
    return t;
}

// A bad folder raises, which keeps it apart from the false that RecuperaPartesObra returns for a
// folder without an archive.
void exigeCarpeta(const QString &carpeta)
{
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        throw core::Error(QStringLiteral("La carpeta no existe"));
}

// Wraps a progress object it does not own and which may be null, so the loops need not test for
// it. Cancellation is checked in paso, after the row or report in hand has been dealt with.
struct Informe {
    data::Progress *barra;
    void empieza(int maximo)
    {
        if (barra) {
            barra->setMaximum(maximo);
            barra->setPosition(0);
        }
    }
    void paso()
    {
        if (barra) {
            barra->step();
            barra->checkCancelled();
        }
    }
};

} // namespace

// The position in this list is also the index into `src` when restoring. The list of structures in
// ArchivaPartesObra must keep the same order, as its rows are copied to `dst` by fixed index.
const QStringList &TablasArchivoPartes()
{
    static const QStringList t{kPartes, kPersonal, kMaterial, kIndustrial, kTrabajo, kDataParte};
    return t;
}

bool ArchivaPartesObra(TDMGeneral &dm, const QString &obra, const QString &carpeta, data::Progress *barra,
                       const QDate &desde, bool borrar)
{
    exigeCarpeta(carpeta);
    Informe informe{barra};
    data::Connection &general = *dm.BravonettaGeneral;
    auto partes = abre(general, kPartes);
    // The numbers are settled before the folder's old tables are touched, so a refusal here leaves
    // the earlier archive in place. The same list drives both the copy and the later deletion.
    const QVector<int> numeros = PartesBorrables(dm, {obra.trimmed(), desde.isValid(), desde, {}});

    // The archive is whole: the folder's tables are made again with the general structure.
    data::Connection archivo(carpeta, general.tipoConn());
    // The datasets only lend their structure here; the rows are read through separate cursors
    // opened below.
    const std::pair<QString, data::Dataset *> estructuras[] = {
        {kPartes, dm.Partes},           {kPersonal, dm.PartesPersonalAux}, {kMaterial, dm.ParteMaterialAux},
        {kIndustrial, dm.ParteIndustrialesAux}, {kTrabajo, dm.TrabajoInd}, {kDataParte, dm.DataParte}};
    std::vector<std::unique_ptr<data::Table>> dst;
    for (const auto &[file, ds] : estructuras) {
        if (archivo.tableExists(file))
            archivo.deleteTable(file);
        archivo.createTable(file, ds->store()->schema());
        dst.push_back(abre(archivo, file));
    }
    {
        // The guards hold the new tables for the whole copy. They are declared after `dst`, so
        // that on an exception they are destroyed before the tables they refer to.
        std::vector<std::unique_ptr<data::TableLockGuard>> bulk;
        for (auto &t : dst)
            bulk.push_back(std::make_unique<data::TableLockGuard>(*t));
        auto personal = abre(general, kPersonal, QStringLiteral("NUMPART"));
        auto material = abre(general, kMaterial, QStringLiteral("NUMPARTE"));
        auto industrial = abre(general, kIndustrial, QStringLiteral("NUMPARTE"));
        auto trabajo = abre(general, kTrabajo, kClaveParte);
        auto cabeceras = abre(general, kDataParte, QStringLiteral("NOBRA;DATA"));
        informe.empieza(int(numeros.size()));
        QSet<QDate> fechas;
        abreVista(*partes, QStringLiteral("NUMPART"));
        for (int n : numeros) {
            // A number whose header is not found is passed over, with its lines.
            if (!partes->findKey({n}))
                continue;
            copiaFila(*partes, *dst[0]);
            // Work texts are found by the report's full key, not by its number alone, so the key
            // is taken from the header while the cursor stands on it.
            const ClaveParte clave = claveDe(*partes, "TIPO");
            const std::pair<data::Table *, size_t> lineas[] = {{personal.get(), 1}, {material.get(), 2}, {industrial.get(), 3}};
            for (const auto &[src, i] : lineas) {
                src->setRange({n});
                for (src->first(); !src->eof(); src->next())
                    copiaFila(*src, *dst[i]);
            }
            trabajo->setRange(clave.valores());
            for (trabajo->first(); !trabajo->eof(); trabajo->next())
                copiaFila(*trabajo, *dst[4]);
            // Header cards belong to a works and a date, not to one report. If reports 12 and 13
            // have the same date, the card is copied with 12 and skipped with 13; without the set
            // it would be archived twice.
            if (!fechas.contains(clave.fecha)) {
                fechas.insert(clave.fecha);
                cabeceras->setRange({clave.obra, clave.fecha});
                for (cabeceras->first(); !cabeceras->eof(); cabeceras->next())
                    copiaFila(*cabeceras, *dst[5]);
            }
            informe.paso();
        }
        for (auto &b : bulk)
            b->release();
    }
    // The archive's tables are let go before the first original is deleted; a failure up to here
    // leaves the general database as it was.
    dst.clear();
    if (borrar) {
        // The works' reports leave the general database together or not at all.
        data::WriteScope scope(QStringLiteral("Archivar los partes de la obra"));
        BorraPartes(dm, numeros, barra);
        scope.commit();
    }
    return true;
}

// Only the header table is required. A table that is absent stays null in `src`, and the step that
// would read it is skipped.
bool RecuperaPartesObra(TDMGeneral &dm, const QString &obra, const QString &carpeta, data::Progress *barra)
{
    exigeCarpeta(carpeta);
    data::Connection archivo(carpeta, dm.BravonettaGeneral->tipoConn());
    if (!archivo.tableExists(kPartes))
        return false;
    Informe informe{barra};
    std::unique_ptr<data::Table> src[6];
    for (int i = 0; i < 6; ++i)
        if (archivo.tableExists(TablasArchivoPartes()[i]))
            src[i] = abre(archivo, TablasArchivoPartes()[i]);

    // The reports in the general database are replaced by the archived ones as a whole: a
    // failure halfway leaves them as they were.
    data::WriteScope scope(QStringLiteral("Recuperar los partes de la obra"));
    // The works' reports give way to the archived ones.
    BorraPartes(dm, PartesBorrables(dm, {obra.trimmed()}), barra);

    // Headers: each through the numbering of new reports. The reports whose number is still
    // free come back first: a report renumbered because another took its number meanwhile
    // must not take the number of an archived report restored after it.
    QHash<int, int> numeros;
    {
        data::Dataset &aux = *dm.PartesAux;
        ReglasPartes &reglas = *Reglas(dm);
        data::CursorGuard keep(aux);
        data::Table &origen = *src[0];
        // Restores the header under the cursor of `origen`, so the caller must position it first.
        auto restaura = [&] {
            const int antiguo = origen.fieldByName(QStringLiteral("NUMPART")).asInteger();
            aux.append();
            copiaCampos(origen, aux);
            // An archived number of zero or less cannot be kept, so a fresh one is asked for
            // before saving.
            if (antiguo <= 0)
                aux.fieldByName(QStringLiteral("NUMPART")).setAsInteger(reglas.SiguienteNumeroParte());
            // The number really given comes back from GuardaParteNuevo and may differ from the
            // archived one. If 57 was taken and the report is saved as 213, the map holds 57 to
            // 213, and a line archived under 57 is written under 213.
            numeros.insert(antiguo, reglas.GuardaParteNuevo(aux));
            informe.paso();
        };
        // Opened after the works' own reports were deleted, so their numbers count as free; only
        // reports that remain can hold one back.
        auto ocupados = abre(*dm.BravonettaGeneral, kPartes, QStringLiteral("NUMPART"));
        std::vector<data::Bookmark> tomados;
        informe.empieza(origen.recordCount());
        for (origen.first(); !origen.eof(); origen.next()) {
            const int antiguo = origen.fieldByName(QStringLiteral("NUMPART")).asInteger();
            if (antiguo > 0 && !ocupados->findKey({antiguo}))
                restaura();
            else
                tomados.push_back(origen.bookmark());
        }
        // Second pass: the reports put off above, whose number was taken or not positive, now that
        // the others have theirs back.
        for (data::Bookmark b : tomados) {
            origen.gotoBookmark(b);
            restaura();
        }
    }

    // Lines through the report's own datasets, so that their rules run as for lines typed in.
    data::Table &partes = *dm.Partes;
    data::CursorGuard keepPartes(partes);
    abreVista(partes, QStringLiteral("NUMPART"));
    // `campoNum` is the line table's name for the report number: NUMPART for labour, NUMPARTE for
    // the other two.
    auto lineas = [&](data::Table *origen, data::Table &destino, const char *campoNum) {
        if (!origen)
            return;
        informe.empieza(origen->recordCount());
        // Ordering by report number brings the lines of one report together.
        origen->setIndexFieldNames(QLatin1String(campoNum));
        for (origen->first(); !origen->eof(); origen->next()) {
            const int antiguo = origen->fieldByName(QLatin1String(campoNum)).asInteger();
            const auto it = numeros.constFind(antiguo);
            // The search does more than test: it leaves dm.Partes on the report that the new line
            // belongs to.
            if (it == numeros.constEnd() || !partes.findKey({*it}))
                continue;   // a line of a report the archive does not hold
            destino.append();
            // The old number is kept out of the copy, and the new one is written before the post.
            copiaCampos(*origen, destino, {QLatin1String(campoNum)});
            destino.fieldByName(QLatin1String(campoNum)).setAsInteger(*it);
            destino.post();
            informe.paso();
        }
    };
    lineas(src[1].get(), *dm.PartesPersonal, "NUMPART");
    {
        ReglasPartes &reglas = *Reglas(dm);
        // Clears the flag on the way out, also when a line raises, so that it cannot stay set for
        // lines entered later. It ends as false whatever it was before.
        struct Restaurando {
            bool &b;
            ~Restaurando() { b = false; }
        } restaurando{reglas.RestaurandoLineas};
        // Set for the material lines only; labour and subcontract lines are restored with the flag
        // down.
        reglas.RestaurandoLineas = true;
        lineas(src[2].get(), *dm.ParteMaterial, "NUMPARTE");
    }
    lineas(src[3].get(), *dm.ParteIndustriales, "NUMPARTE");

    // Work texts and header cards carry no rules of their own but their keys.
    if (src[4]) {
        auto trabajo = abre(*dm.BravonettaGeneral, kTrabajo);
        for (src[4]->first(); !src[4]->eof(); src[4]->next()) {
            // A text whose report is not in the map is dropped, as lines are.
            const auto it = numeros.constFind(src[4]->fieldByName(QStringLiteral("NUMPARTE")).asInteger());
            if (it == numeros.constEnd())
                continue;
            trabajo->append();
            copiaCampos(*src[4], *trabajo, {QStringLiteral("NUMPARTE")});
            trabajo->fieldByName(QStringLiteral("NUMPARTE")).setAsInteger(*it);
            trabajo->post();
        }
    }
    if (src[5]) {
        auto cabeceras = abre(*dm.BravonettaGeneral, kDataParte, QStringLiteral("NOBRA;DATA"));
        for (src[5]->first(); !src[5]->eof(); src[5]->next()) {
            // A card already present for that works and date is kept, and the archived one is
            // skipped.
            if (cabeceras->findKey({src[5]->fieldByName(QStringLiteral("NOBRA")).asString(),
                                    src[5]->fieldByName(QStringLiteral("DATA")).asDate()}))
                continue;
            const auto it = numeros.constFind(src[5]->fieldByName(QStringLiteral("NUMPART")).asInteger());
            cabeceras->append();
            copiaCampos(*src[5], *cabeceras, {QStringLiteral("NUMPART")});
            // Unlike a line, a card whose report was not restored is still added, with number 0.
            cabeceras->fieldByName(QStringLiteral("NUMPART")).setAsInteger(it == numeros.constEnd() ? 0 : *it);
            cabeceras->post();
        }
    }
    scope.commit();
    return true;
}

} // namespace workreports
