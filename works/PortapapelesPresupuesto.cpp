/*
 * Copies budget items, chapters and whole budgets, through a folder of three free tables or
 * straight from one budget to another. Rows travel as maps from upper-case field name to value, so
 * tables with different columns still exchange the fields they share. A single item is pasted
 * through the module's own datasets, with their rules running; chapters and budgets are written
 * through separate cursors, after which the certification mirror, and for chapters the code list,
 * are filled in and the views refreshed. The public writers at the end run their static worker
 * inside a WriteScope and commit once it has returned.
 */
#include "works/PortapapelesPresupuesto.h"

#include "core/PimbrelText.h"
#include "core/RunTempFolder.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "works/PortapapelesBase.h"
#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace works {

namespace {

using Fila = QVariantMap;

const QString kFilas = QStringLiteral("codprepp.dbf");
const QString kMedic = QStringLiteral("medicpp.dbf");
const QString kDescomp = QStringLiteral("descompp.dbf");
const QString kError = QStringLiteral("Error");
// `claveLineas` gives values for the first four fields in this same order, so a range on them
// holds one item's lines, sorted by ORDEN. Changing one means changing the other.
const QString kOrdenLineas = QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN");

// Fields a certification mirror row copies from its budget row.
const char *const kCamposEspejo[] = {"NOBRA", "NUMPRE", "DENOMPRE", "UD",     "CAP",    "SUBCAP",
                                     "NIVEL", "ORDEN",  "CODIGO",   "DESC1",  "PREMAT", "PREMOB",
                                     "PREOFI", "MEDAUX", "BENIND",  "MASTER", "ESTAT",  "VER"};

QString txt(const Fila &f, const char *name)
{
    return f.value(QLatin1String(name)).toString().trimmed();
}

// Levels as used throughout: 0 is the budget's root row, 1 to 8 are chapters, 9 is an item. A row
// without NIVEL also reads as 0.
int nivel(const Fila &f)
{
    return f.value(QStringLiteral("NIVEL")).toInt();
}

// The data fields of the current row by name.
Fila leeFila(data::Dataset &ds)
{
    Fila f;
    // Names are stored in capitals, so every lookup in a row has to use capitals. Calculated
    // fields are left out because they hold no stored value to carry over.
    for (const auto &field : ds.fields())
        if (!field->isCalculated())
            f.insert(field->fieldName().toUpper(), field->value());
    return f;
}

// Appends a row to `t` with the values of `f` its fields have (not posted).
void anadeFila(data::Dataset &t, const Fila &f)
{
    t.append();
    for (const auto &field : t.fields()) {
        if (field->isCalculated())
            continue;
        // A field the row does not have keeps what `append` gave it.
        const auto it = f.constFind(field->fieldName().toUpper());
        if (it != f.constEnd())
            field->setValue(it.value());
    }
}

// Every row of a free table, in file order (none when it does not exist).
std::vector<Fila> leeTabla(data::Connection &con, const QString &nombre)
{
    std::vector<Fila> out;
    if (!con.tableExists(nombre))
        return out;
    data::Table t(con, nombre, nombre);
    t.open();
    for (t.first(); !t.eof(); t.next())
        out.push_back(leeFila(t));
    return out;
}

// A works table through a cursor of its own: none of the module's rules run on it.
std::unique_ptr<data::Table> tabla(TDMObra &obra, const char *fichero, const QString &orden)
{
    // An empty `orden` sets no index. That serves the cursors that only append, go to a record
    // number or read the first row; a cursor that uses `setRange` or `findKey` needs its order
    // given.
    auto t = std::make_unique<data::Table>(*obra.DBObra, QLatin1String(fichero), QLatin1String(fichero));
    if (!orden.isEmpty())
        t->setIndexFieldNames(orden);
    t->open();
    return t;
}

// The three clipboard tables of `carpeta` made afresh, empty, from the works tables' structures.
void nuevasTablas(TDMObra &obra, data::Connection &con)
{
    // All three tables are renewed, even when the new copy will have no lines, so that lines of an
    // earlier copy cannot be pasted along with the new item.
    for (const QString &n : {kFilas, kMedic, kDescomp})
        if (con.tableExists(n))
            con.deleteTable(n);
    data::copyStructure(*obra.Presup, con, kFilas);
    data::copyStructure(*obra.Medicion, con, kMedic);
    data::copyStructure(*obra.Descompuesto, con, kDescomp);
}

// The lines of one budget row (works code, NUMPRE, MASTER, SUBCAP) appended to `destino`.
void copiaLineas(data::Table &origen, const QVariantList &clave, data::Dataset &destino)
{
    // `origen` must be ordered by `kOrdenLineas`, because the key values are matched to the index
    // fields by position. The range stays set on return and the next call replaces it.
    origen.setRange(clave);
    for (origen.first(); !origen.eof(); origen.next()) {
        anadeFila(destino, leeFila(origen));
        destino.post();
    }
}

// The line tables hold the works code in NPRE, where budget rows hold it in NOBRA; hence NOBRA
// comes first here. The values are passed as stored, not trimmed.
QVariantList claveLineas(const Fila &f)
{
    return {f.value(QStringLiteral("NOBRA")).toString(), f.value(QStringLiteral("NUMPRE")).toString(),
            f.value(QStringLiteral("MASTER")).toString(), f.value(QStringLiteral("SUBCAP")).toString()};
}

// Budget, parent code, level and order: the sequence in which the tree index is searched here.
// Ranges elsewhere give only its leading part, such as {numpre, master, 9} for the items of one
// chapter.
QVariantList claveArbol(const Fila &f)
{
    return {f.value(QStringLiteral("NUMPRE")).toString(), f.value(QStringLiteral("MASTER")).toString(), nivel(f),
            f.value(QStringLiteral("ORDEN")).toDouble()};
}

// An empty closing state means the budget is open; any text in it stops the paste. The callers ask
// before they write their first row.
void compruebaAbierto(TDMObra &obra, const QString &numPre)
{
    if (!obra.EstadoCierre(numPre).isEmpty())
        throw data::DataError(QStringLiteral("No se puede modificar un presupuesto Anulado o Bloqueado. Presupuesto ") +
                              numPre.trimmed());
}

// The certification mirror rows of budget rows written without the budget rules: appended
// where the key has none. Chapters and roots start with one unit certified to origin, as the
// certification window expects of them.
void escribeEspejos(TDMObra &obra, const std::vector<Fila> &filas)
{
    auto cert = tabla(obra, "CODCERT.DBF", QLatin1String(presup::kOrdenArbol));
    for (const Fila &f : filas) {
        // A mirror row already under this key is left untouched, with the certified quantity it
        // holds.
        if (cert->findKey(claveArbol(f)))
            continue;
        cert->append();
        for (const char *name : kCamposEspejo)
            if (cert->findField(QLatin1String(name)))
                cert->fieldByName(QLatin1String(name)).setValue(f.value(QLatin1String(name)));
        // A chapter of level 2 gets CANTCERT 1; an item of level 9 gets no quantity from here.
        if (nivel(f) < 9 && cert->findField(QStringLiteral("CANTCERT")))
            cert->fieldByName(QStringLiteral("CANTCERT")).setAsFloat(1);
        cert->post();
    }
}

// The code list rows (TOTALES.DBF) of rows written without the budget rules, as the rules
// keep them for every row with a code; existing rows are left alone.
void escribeCodigos(TDMObra &obra, const std::vector<Fila> &filas)
{
    auto tot = tabla(obra, "TOTALES.DBF", QStringLiteral("NUMPRE;CODIGO"));
    for (const Fila &f : filas) {
        const QString codigo = f.value(QStringLiteral("CODIGO")).toString();
        // Two rows of one budget with the same code give a single entry: the row posted for the
        // first is found when the second is looked up. Rows with a blank code get none.
        if (codigo.trimmed().isEmpty() || tot->findKey({f.value(QStringLiteral("NUMPRE")).toString(), codigo}))
            continue;
        tot->append();
        auto put = [&](const char *campo, const QVariant &v) {
            if (tot->findField(QLatin1String(campo)))
                tot->fieldByName(QLatin1String(campo)).setValue(v);
        };
        put("NUMPRE", f.value(QStringLiteral("NUMPRE")));
        put("CODIGO", codigo);
        put("CAP", f.value(QStringLiteral("CAP")));
        put("SUBCAP", f.value(QStringLiteral("SUBCAP")));
        put("ORDEN", f.value(QStringLiteral("ORDEN")));
        // The level is written as text, so an item has TIPO "9" and a first-level chapter "1".
        put("TIPO", QString::number(nivel(f)));
        put("DESCLINEA", f.value(QStringLiteral("DENOMPRE")));
        put("DESC", f.value(QStringLiteral("DESC1")));
        put("PRECIO", f.value(QStringLiteral("PREMOB")));
        put("PCOST", f.value(QStringLiteral("PREMAT")));
        tot->post();
    }
}

// The module's views of the tables written through cursors of their own.
void refrescaVistas(TDMObra &obra)
{
    // A dataset in edit state is passed over, so that its pending row is not disturbed; null and
    // closed ones are skipped too.
    for (data::Table *t : {obra.Presup, obra.PresupAux, obra.PresupCalculs, obra.PointerPresup, obra.CapitulosPresup,
                           obra.ListaPresup, obra.Medicion, obra.Descompuesto, obra.FitObra, obra.Totales, obra.Certific,
                           obra.CertificAux, obra.CertificCalculs})
        if (t && t->active() && !t->editing())
            t->refresh();
}

// A branch code under `prefijo` ("01" or "01.002") written with `nuevo` instead.
QString cambiaPrefijo(const QString &codigo, const QString &viejo, const QString &nuevo)
{
    // From "01" to "03", the code "01.002" becomes "03.002". "010" comes back unchanged, because
    // the old prefix must be the whole code or be followed by a dot.
    const QString c = codigo.trimmed();
    if (c == viejo)
        return nuevo;
    if (c.startsWith(viejo + QLatin1Char('.')))
        return nuevo + c.mid(viejo.size());
    return codigo;
}

// True for the direct children of `codigo` and for rows further down: with "01", the parents "01"
// and "01.002" belong and "011" does not, thanks to the dot.
bool enRama(const QString &master, const QString &codigo)
{
    const QString m = master.trimmed();
    return m == codigo || m.startsWith(codigo + QLatin1Char('.'));
}

// The works code of this works: its card's.
QString codigoObra(TDMObra &obra)
{
    data::Table &f = *obra.FitObra;
    if (f.active() && !f.isEmpty())
        return f.fieldByName(QStringLiteral("NUMP")).asString();
    // With the module's card closed or empty, the file is read through a cursor of its own. A card
    // without rows gives an empty code, and the copying code then leaves the works code of its
    // rows as it was.
    auto t = tabla(obra, "FITPRE.DBF", QString());
    t->first();
    return t->isEmpty() ? QString() : (*t)["NUMP"].asString();
}

// A works card row for budget `numero` when the card has none: a copy of its first row.
void anadeFicha(TDMObra &obra, const QString &numero, const QString &nombre)
{
    auto card = tabla(obra, "FITPRE.DBF", QStringLiteral("NUMP;NUMERO"));
    if (card->isEmpty())
        return;
    // A number the card already has keeps its row, name and date included.
    for (card->first(); !card->eof(); card->next())
        if ((*card)["NUMERO"].asString().trimmed() == numero)
            return;
    card->first();
    Fila f = leeFila(*card);
    f.insert(QStringLiteral("NUMERO"), numero);
    // A null name keeps the one copied from the first row; an empty name that is not null
    // overwrites it.
    if (!nombre.isNull())
        f.insert(QStringLiteral("DENOM"), nombre);
    if (f.contains(QStringLiteral("DATAP")))
        f.insert(QStringLiteral("DATAP"), QDateTime::currentDateTime().date());
    anadeFila(*card, f);
    card->post();
}

// Copies every row of a budget (from `rows`, in tree order) with its lines under number
// `numero` of this works; rows and lines take `nobra` when not empty. Returns the rows written.
std::vector<Fila> copiaPresupuesto(TDMObra &obra, data::Table &rows, data::Table &medic, data::Table &descomp,
                                   const QString &numPre, const QString &numero, const QString &nobra, const QString &nombreRaiz,
                                   data::Progress *progress)
{
    auto codpre = tabla(obra, "CODPRE.DBF", QString());
    auto med = tabla(obra, "MEDIC.DBF", QString());
    auto desc = tabla(obra, "DESCOMP.dbf", QString());
    medic.setIndexFieldNames(kOrdenLineas);
    descomp.setIndexFieldNames(kOrdenLineas);
    std::vector<Fila> escritas;
    rows.setIndexFieldNames(QLatin1String(presup::kOrdenArbol));
    rows.setRange({numPre});
    // The rows are all read before the first write, because when a budget is duplicated the source
    // and the target are the same CODPRE.DBF and the new rows would turn up in the table being
    // walked.
    std::vector<Fila> origen;
    for (rows.first(); !rows.eof(); rows.next())
        origen.push_back(leeFila(rows));
    for (const Fila &src : origen) {
        if (progress) {
            progress->setText(txt(src, "DENOMPRE"));
            progress->checkCancelled();
        }
        // `src` keeps the old keys, which `claveLineas` needs further down to find the lines; only
        // the copy `f` is given the new number.
        Fila f = src;
        f.insert(QStringLiteral("NUMPRE"), numero);
        if (!nobra.isEmpty())
            f.insert(QStringLiteral("NOBRA"), nobra);
        // Only the root row is renamed, and only when a name was given; null keeps the source's
        // title.
        if (nivel(f) == 0 && !nombreRaiz.isNull())
            f.insert(QStringLiteral("DENOMPRE"), nombreRaiz);
        anadeFila(*codpre, f);
        codpre->post();
        escritas.push_back(f);
        for (auto [lineas, destino] : {std::pair{&medic, med.get()}, std::pair{&descomp, desc.get()}}) {
            lineas->setRange(claveLineas(src));
            // Read in full before writing, for the same reason as the rows: the source and target
            // line tables may be one file.
            std::vector<Fila> ls;
            for (lineas->first(); !lineas->eof(); lineas->next())
                ls.push_back(leeFila(*lineas));
            // MASTER and SUBCAP stay as they are. A whole budget keeps its chapter codes, so the
            // new budget number, with the works code where one is given, is enough to tie a line
            // to its copied item.
            for (Fila l : ls) {
                l.insert(QStringLiteral("NUMPRE"), numero);
                if (!nobra.isEmpty())
                    l.insert(QStringLiteral("NPRE"), nobra);
                anadeFila(*destino, l);
                destino->post();
            }
        }
        if (progress)
            progress->step();
    }
    return escritas;
}

} // namespace

// --- Folders -------------------------------------------------------------------------------------

QString CarpetaPortapapelesPartida(TDMGeneral &dm, bool crea)
{
    // The same folder as the price base clipboard. Both copies can lie there together because
    // their table names differ: codprepp.dbf here, dbcodprepp.dbf there.
    return CarpetaPortapapeles(dm, crea);
}

QString CarpetaPortapapelesCapitulo(TDMGeneral &dm, bool crea)
{
    // Inside the user's own folder: a chapter copied by one user is never replaced by another's.
    const QString carpeta = CarpetaPortapapeles(dm, crea) + QStringLiteral("/capitulo");
    // A folder apart from the item's is needed because both kinds of copy use the same three table
    // names; in one folder, copying a chapter would delete the copied item.
    core::CarpetaPropia(carpeta, crea);
    return carpeta;
}

// --- Items ---------------------------------------------------------------------------------------

void CopiaPartidaPresupuesto(TDMObra &obra, uint32_t recno, const QString &carpeta)
{
    auto rows = tabla(obra, "CODPRE.DBF", QString());
    // Record number 0 means nothing is selected. This test and the level test come before the
    // clipboard tables are renewed, so a refused copy leaves the earlier one in place.
    if (recno == 0 || !rows->bookmarkValid(recno))
        throw data::DataError(QStringLiteral("No hay ninguna partida seleccionada"));
    rows->gotoBookmark(recno);
    if (rows->fieldByName(QStringLiteral("NIVEL")).asInteger() != 9)
        throw data::DataError(QStringLiteral("El elemento seleccionado no es una partida"));
    QDir().mkpath(carpeta);
    data::Connection con(carpeta);
    nuevasTablas(obra, con);
    data::Table filas(con, kFilas, kFilas), medic(con, kMedic, kMedic), descomp(con, kDescomp, kDescomp);
    filas.open();
    medic.open();
    descomp.open();
    // The row comes from a cursor of its own on the file, so what is copied is the item as posted,
    // without changes still being typed in the module's dataset.
    const Fila fila = leeFila(*rows);
    anadeFila(filas, fila);
    filas.post();
    auto d = tabla(obra, "DESCOMP.dbf", kOrdenLineas);
    copiaLineas(*d, claveLineas(fila), descomp);
    auto m = tabla(obra, "MEDIC.DBF", kOrdenLineas);
    copiaLineas(*m, claveLineas(fila), medic);
}

QVariantMap PartidaEnPortapapeles(const QString &carpeta, QString &error)
{
    // The caller can tell the outcomes apart by `error`: it stays empty on success and is filled,
    // with an empty map returned, when the folder or the copied row is not there.
    error.clear();
    if (carpeta.isEmpty() || !QDir(carpeta).exists()) {
        error = QStringLiteral("No Se ha copiado ningún Registro. (DNE)");
        return {};
    }
    data::Connection con(carpeta);
    const std::vector<Fila> filas = leeTabla(con, kFilas);
    if (filas.empty()) {
        error = QStringLiteral("No Se ha copiado ningún Registro (FBU)");
        return {};
    }
    return filas.front();
}

// Works in three steps: settles the target row or the keys of a new one, writes the item through
// `obra.Presup`, then writes its lines. Returns the item's record number, or 0 after a message
// when nothing was copied; an unsuitable target raises DataError instead.
static uint32_t pegaPartida(TDMObra &obra, const QString &carpeta, uint32_t padre, uint32_t sobre,
                            const OpcionesPegadoPresupuesto &o)
{
    QString error;
    const Fila copia = PartidaEnPortapapeles(carpeta, error);
    if (copia.isEmpty()) {
        data::prompt().message(data::MessageKind::Error, kError, error, data::Buttons::Ok);
        return 0;
    }
    data::Connection con(carpeta);
    const std::vector<Fila> descomp = leeTabla(con, kDescomp);
    const std::vector<Fila> medic = leeTabla(con, kMedic);

    data::Table &presup = *obra.Presup;
    // A row still in edit is posted first. The cursor opened next then reads it from the file, and
    // `presup` is free for the append or edit below.
    if (presup.editing())
        presup.post();
    auto aux = tabla(obra, "CODPRE.DBF", QLatin1String(presup::kOrdenArbol));

    // The row pasted into: the item itself, or a new item among the children of `padre`.
    uint32_t destino = 0;
    Fila nueva;
    if (o.colocacion == OpcionesPegadoPresupuesto::SobreSeleccionada) {
        if (sobre == 0 || !aux->bookmarkValid(sobre))
            throw data::DataError(QStringLiteral("No hay ninguna partida seleccionada"));
        aux->gotoBookmark(sobre);
        if (aux->fieldByName(QStringLiteral("NIVEL")).asInteger() != 9)
            throw data::DataError(QStringLiteral("El elemento seleccionado no es una partida"));
        compruebaAbierto(obra, (*aux)["NUMPRE"].asString());
        destino = sobre;
    } else {
        if (padre == 0 || !aux->bookmarkValid(padre))
            throw data::DataError(QStringLiteral("Seleccione el capítulo donde pegar la partida"));
        aux->gotoBookmark(padre);
        // Any level but 9 can be the parent, the budget's root included.
        if (aux->fieldByName(QStringLiteral("NIVEL")).asInteger() == 9)
            throw data::DataError(QStringLiteral("Seleccione el capítulo donde pegar la partida"));
        const QString numpre = (*aux)["NUMPRE"].asString();
        const QString master = (*aux)["CODIGO"].asString();
        compruebaAbierto(obra, numpre);
        nueva.insert(QStringLiteral("NOBRA"), (*aux)["NOBRA"].asString());
        nueva.insert(QStringLiteral("NUMPRE"), numpre);
        nueva.insert(QStringLiteral("MASTER"), master);
        nueva.insert(QStringLiteral("CAP"), (*aux)["CAP"].asString());
        nueva.insert(QStringLiteral("NIVEL"), 9);
        // The new item starts with its parent's MEDAUX; the copied item's value replaces it below
        // when prices are pasted without lines.
        nueva.insert(QStringLiteral("MEDAUX"), aux->fieldByName(QStringLiteral("MEDAUX")).value());

        // The item number: one no row of the chapter has.
        aux->setRange({numpre, master});
        // Every child of the chapter counts here, sub-chapters too, since the range stops at the
        // parent code. A SUBCAP that is not a number is ignored.
        QSet<int> usados;
        int mayor = 0;
        for (aux->first(); !aux->eof(); aux->next()) {
            bool ok = false;
            const int n = (*aux)["SUBCAP"].asString().toInt(&ok);
            if (ok) {
                usados.insert(n);
                mayor = std::max(mayor, n);
            }
        }
        // One above the highest, so gaps are not filled: after 0001, 0002 and 0007 comes 0008. A
        // chapter without numbered rows starts at 0001.
        int numero = mayor + 1;
        while (usados.contains(numero))
            ++numero;
        nueva.insert(QStringLiteral("SUBCAP"), core::PadZeros(QString::number(numero), 4));

        // The order among the chapter's items, free of every sibling's.
        aux->setRange({numpre, master, 9});
        // The range fixes budget, parent and level, so the items arrive by rising ORDEN;
        // `front()`, `back()` and the search for the next item below depend on that.
        std::vector<std::pair<double, QString>> items;
        for (aux->first(); !aux->eof(); aux->next())
            items.emplace_back(aux->fieldByName(QStringLiteral("ORDEN")).asFloat(),
                               (*aux)["SUBCAP"].asString().trimmed());
        double orden = 10, paso = 0.001;
        if (!items.empty()) {
            if (o.colocacion == OpcionesPegadoPresupuesto::InsertarAlInicio) {
                // Half the first order puts the item ahead of it: 10 gives 5. Halving fails from
                // zero down, as 0 stays 0 and -4 would become -2, which comes after; there 10 is
                // subtracted.
                orden = items.front().first > 0 ? items.front().first / 2 : items.front().first - 10;
            } else if (o.colocacion == OpcionesPegadoPresupuesto::EntrePartidas) {
                const QString buscado = o.despues.trimmed();
                bool ok = false;
                const int n = buscado.toInt(&ok);
                // Numbers are compared as well as text, so "7" finds the item stored as "0007".
                auto it = std::find_if(items.begin(), items.end(), [&](const auto &p) {
                    return p.second == buscado || (ok && p.second.toInt() == n);
                });
                if (it == items.end())
                    throw data::DataError(QStringLiteral("No existe la partida ") + buscado + QStringLiteral(" en el capítulo"));
                const auto next = std::next(it);
                // Between orders 10 and 20 the item gets 15; after the last item, at 20, it gets
                // 30.
                orden = next == items.end() ? it->first + 10 : it->first + (next->first - it->first) / 2;
            } else {
                orden = items.back().first + 10;
            }
        }
        auto ocupado = [&](double v) {
            return std::any_of(items.begin(), items.end(), [&](const auto &p) { return qAbs(p.first - v) < 0.0005; });
        };
        // An order within 0.0005 of a sibling's counts as taken. At the start the search goes
        // down, so the item stays first: a first order of 0.0008 halves to 0.0004, which is taken,
        // and one step gives -0.0006. Elsewhere it goes up.
        while (ocupado(orden))
            orden += o.colocacion == OpcionesPegadoPresupuesto::InsertarAlInicio ? -paso : paso;
        nueva.insert(QStringLiteral("ORDEN"), orden);
    }

    // The module's window-driven defaults of a new row stay out: the keys above are the row's.
    works::VentanaPresup *ventana = obra.FrmPresup;
    // Put back by a destructor because the field changes and posts below can raise, and the module
    // must not be left without its window.
    struct Restaura {
        TDMObra &obra;
        works::VentanaPresup *ventana;
        ~Restaura() { obra.FrmPresup = ventana; }
    } restaura{obra, ventana};
    obra.FrmPresup = nullptr;

    // A copied item without decomposition lines counts as pasted without them, so its own prices
    // are copied below; with lines, the prices are left to follow from those.
    const bool lineasDescomp = o.descompuesto && !descomp.empty();
    if (!nueva.isEmpty()) {
        presup.cancelRange();
        presup.setFiltered(false);
        presup.append();
        // The map is walked by key, so the fields are set in alphabetical order, from CAP and
        // MASTER to ORDEN and SUBCAP, not in the order they were filled in above.
        for (auto it = nueva.constBegin(); it != nueva.constEnd(); ++it)
            presup.fieldByName(it.key()).setValue(it.value());
    } else {
        // The chosen row may lie outside the range or filter the view has at this moment; both are
        // lifted so that the bookmark can reach it.
        presup.cancelRange();
        presup.setFiltered(false);
        presup.gotoBookmark(destino);
        presup.edit();
    }
    if (o.presupuesto) {
        for (const char *campo : {"UD", "DENOMPRE", "DESC1", "CODIGO", "CODIPRO"})
            if (copia.contains(QLatin1String(campo)))
                presup.fieldByName(QLatin1String(campo)).setValue(copia.value(QLatin1String(campo)));
        // With lines to paste the quantity is their sum; an item's own lines are asked about.
        if (o.mediciones && medic.empty())
            presup.fieldByName(QStringLiteral("CANT")).setValue(copia.value(QStringLiteral("CANT")));
        if (!lineasDescomp)
            for (const char *campo : {"PREMOB", "PREMAT", "PREOFI", "MEDAUX"})
                presup.fieldByName(QLatin1String(campo)).setValue(copia.value(QLatin1String(campo)));
    }
    presup.post();
    // Taken after the post, when an appended row has its record number. This is the value the
    // function returns.
    destino = presup.recNo();

    if (lineasDescomp) {
        data::Table &lineas = *obra.Descompuesto;
        // The code counts on Descompuesto showing the lines of the row just posted. If the answer
        // is no, they stay and the copied ones follow them.
        if (!lineas.isEmpty() &&
            data::prompt().confirm(QStringLiteral("   El descompuesto no está vacio\r\n¿ Desea eliminar la descomposición ?"))) {
            // The tag holds for the deletion only; the guard ends with this block, so the lines
            // appended below are posted with the usual tag.
            data::TagGuard<data::Dataset> bulk(lineas, 1);
            data::deleteRows(lineas);
        }
        for (const Fila &l : descomp) {
            // Appended after the lines kept: the rules give each its own order.
            if (!lineas.isEmpty())
                lineas.last();
            lineas.append();
            // Key fields and ORDEN are not in the list: the copied ones belong to the source item,
            // and writing them would tie the line to that item instead of this one.
            for (const char *campo : {"TIPO", "CODIGO", "DESCLINEA", "CANT", "FACTOR", "PRECIO", "PCOST", "FORMULA", "NOTALIN",
                                      "CODPROV", "DATA"})
                if (l.contains(QLatin1String(campo)) && lineas.findField(QLatin1String(campo)))
                    lineas.fieldByName(QLatin1String(campo)).setValue(l.value(QLatin1String(campo)));
            lineas.post();
        }
    }
    // No question is asked for measurement lines: they are added to those the item has, so an item
    // with two lines that receives three ends up with five.
    if (o.mediciones && !medic.empty()) {
        data::Table &lineas = *obra.Medicion;
        for (const Fila &l : medic) {
            if (!lineas.isEmpty())
                lineas.last();
            lineas.append();
            for (const char *campo : {"CANT", "DIM1", "DIM2", "DIM3", "CERT", "DESC", "TIPAG", "PROV", "FORMULA"})
                if (l.contains(QLatin1String(campo)) && lineas.findField(QLatin1String(campo)))
                    lineas.fieldByName(QLatin1String(campo)).setValue(l.value(QLatin1String(campo)));
            lineas.post();
        }
    }
    return destino;
}

// --- Chapters ------------------------------------------------------------------------------------

int CopiaCapituloPresupuesto(TDMObra &obra, uint32_t recno, const QString &carpeta)
{
    auto rows = tabla(obra, "CODPRE.DBF", QLatin1String(presup::kOrdenArbol));
    if (recno == 0 || !rows->bookmarkValid(recno))
        throw data::DataError(QStringLiteral("No hay ningún capítulo seleccionado"));
    rows->gotoBookmark(recno);
    const int n = rows->fieldByName(QStringLiteral("NIVEL")).asInteger();
    // The root row, level 0, and items, level 9, are both refused; a whole budget is copied by
    // other functions.
    if (n < 1 || n > 8)
        throw data::DataError(QStringLiteral("El elemento seleccionado no es un capítulo"));
    const QString numpre = (*rows)["NUMPRE"].asString();
    const QString codigo = (*rows)["CODIGO"].asString().trimmed();

    // The chapter first, then the rows below it in tree order.
    std::vector<Fila> rama{leeFila(*rows)};
    rows->setRange({numpre});
    // Copying "01" takes the rows whose MASTER is "01" or starts with "01.". The record number
    // test keeps the chapter, already first in the list, from being added twice.
    for (rows->first(); !rows->eof(); rows->next())
        if (rows->recNo() != recno && enRama((*rows)["MASTER"].asString(), codigo))
            rama.push_back(leeFila(*rows));

    QDir().mkpath(carpeta);
    data::Connection con(carpeta);
    nuevasTablas(obra, con);
    data::Table filas(con, kFilas, kFilas), medic(con, kMedic, kMedic), descomp(con, kDescomp, kDescomp);
    filas.open();
    medic.open();
    descomp.open();
    auto d = tabla(obra, "DESCOMP.dbf", kOrdenLineas);
    auto m = tabla(obra, "MEDIC.DBF", kOrdenLineas);
    for (const Fila &f : rama) {
        anadeFila(filas, f);
        filas.post();
        // Lines hang from items only, so chapter rows are written without looking for any.
        if (nivel(f) == 9) {
            copiaLineas(*d, claveLineas(f), descomp);
            copiaLineas(*m, claveLineas(f), medic);
        }
    }
    // The count includes the chapter's own row.
    return int(rama.size());
}

// Settles the new parent, code, level and order of the branch, and makes its checks, before the
// first row is written; then come the rows, their lines, the mirrors and the code list. With
// nothing in the clipboard it shows a message and returns a result in which just the budget number
// was filled in.
static CapituloPegado pegaCapitulo(TDMObra &obra, const QString &carpeta, const QString &numPre, data::Progress *progress)
{
    CapituloPegado r;
    r.numPre = numPre;
    if (carpeta.isEmpty() || !QDir(carpeta).exists()) {
        data::prompt().message(data::MessageKind::Error, kError, QStringLiteral("El directorio temporal NO Existe"),
                               data::Buttons::Ok);
        return r;
    }
    data::Connection con(carpeta);
    std::vector<Fila> filas = leeTabla(con, kFilas);
    if (filas.empty()) {
        data::prompt().message(data::MessageKind::Error, kError, QStringLiteral("El fichero no existe o está vacio"),
                               data::Buttons::Ok);
        return r;
    }
    // The copied chapter: the top row of the branch (the copy writes it first).
    const Fila *top = &filas.front();
    // `top` points into `filas`, so that vector must not grow or shrink before ORDEN is read from
    // it further down.
    if (nivel(*top) < 1 || nivel(*top) > 8)
        throw data::DataError(QStringLiteral("El portapapeles no contiene ningún capítulo"));
    compruebaAbierto(obra, numPre);

    const QString viejo = txt(*top, "CODIGO");
    const QString masterViejo = txt(*top, "MASTER");
    const int nivelViejo = nivel(*top);

    // What the target budget has: chapter codes (with their level) and the parents of its rows.
    auto rows = tabla(obra, "CODPRE.DBF", QLatin1String(presup::kOrdenArbol));
    rows->setRange({numPre});
    // Chapter codes and parent codes are gathered apart, because a row may name a parent that has
    // no chapter row of its own; such a code must not be given to the pasted chapter.
    QHash<QString, int> capitulos;
    QSet<QString> masters;
    QString nobra;
    bool hayRaiz = false;
    for (rows->first(); !rows->eof(); rows->next()) {
        const int n = rows->fieldByName(QStringLiteral("NIVEL")).asInteger();
        if (n == 0) {
            hayRaiz = true;
            nobra = (*rows)["NOBRA"].asString();
        } else if (n < 9) {
            capitulos.insert((*rows)["CODIGO"].asString().trimmed(), n);
        }
        masters.insert((*rows)["MASTER"].asString().trimmed());
    }
    // A budget with chapters but no root row still counts as existing; its works code is then
    // taken from the card.
    if (!hayRaiz && capitulos.isEmpty())
        throw data::DataError(QStringLiteral("No existe el presupuesto ") + numPre);
    if (nobra.isEmpty())
        nobra = codigoObra(obra);

    // Its parent: the same one when the budget has it, else the budget itself.
    QString masterNuevo = QStringLiteral("00");
    int nivelNuevo = 1;
    // A chapter copied from under "02" goes under the target's "02", one level below it, if that
    // chapter exists and is above level 8. In other cases it becomes a first-level chapter under
    // "00".
    if (masterViejo != QLatin1String("00") && capitulos.contains(masterViejo) && capitulos.value(masterViejo) < 8) {
        masterNuevo = masterViejo;
        nivelNuevo = capitulos.value(masterViejo) + 1;
    }
    // A code is also taken when rows hang below it: a row with parent "03.001" blocks both
    // "03.001" and "03". Without that, the pasted chapter would adopt rows that are not its own.
    auto libre = [&](const QString &c) {
        if (capitulos.contains(c))
            return false;
        for (const QString &m : masters)
            if (enRama(m, c))
                return false;
        return true;
    };
    QString nuevo = viejo;
    // The old code survives only if parent and level are unchanged and the code is free in the
    // target budget.
    if (masterNuevo != masterViejo || nivelNuevo != nivelViejo || !libre(viejo)) {
        nuevo.clear();
        const bool primero = masterNuevo == QLatin1String("00");
        for (int k = 1; k <= (primero ? 99 : 999) && nuevo.isEmpty(); ++k) {
            // First-level codes have two digits and deeper ones add three to the parent's: with
            // "01" and "02" taken the next is "03", and under "02" the first tried is "02.001".
            const QString c = primero ? core::PadZeros(QString::number(k), 2)
                                      : masterNuevo + QLatin1Char('.') + core::PadZeros(QString::number(k), 3);
            if (libre(c))
                nuevo = c;
        }
        if (nuevo.isEmpty())
            throw data::DataError(QStringLiteral("No queda ningún código de capítulo libre en el presupuesto ") + numPre);
        r.renumerado = true;
    }
    const int delta = nivelNuevo - nivelViejo;
    // Level 9 belongs to items, so no chapter may be moved there. If the branch's top goes from
    // level 2 to 3, a chapter at level 8 inside it would become 9 and the paste is refused.
    for (const Fila &f : filas)
        if (nivel(f) < 9 && nivel(f) + delta > 8)
            throw data::DataError(QStringLiteral("El capítulo no cabe en el presupuesto: demasiados niveles"));

    // The chapter's order among its new siblings.
    double orden = top->value(QStringLiteral("ORDEN")).toDouble();
    rows->setRange({numPre, masterNuevo, nivelNuevo});
    double mayor = 0;
    bool choca = false;
    for (rows->first(); !rows->eof(); rows->next()) {
        const double o = rows->fieldByName(QStringLiteral("ORDEN")).asFloat();
        mayor = std::max(mayor, o);
        choca = choca || qAbs(o - orden) < 0.0005;
    }
    // The copied order is kept unless a sibling has it. Then the next whole number above the
    // highest is used: with 2.5 as the highest, 3.
    if (choca)
        orden = std::floor(mayor) + 1;

    // First-level chapter number: the branch's, re-keyed along.
    const QString capViejo = viejo.left(2), capNuevo = nuevo.left(2);
    // A copied line knows only its item's old MASTER and SUBCAP. The map is filled while the rows
    // are written, so that loop has to finish before the lines are handled.
    std::map<std::pair<QString, QString>, QString> masterDeLinea;   // (old MASTER, SUBCAP) -> new MASTER
    if (progress)
        progress->setMaximum(int(filas.size()));
    auto codpre = tabla(obra, "CODPRE.DBF", QString());
    std::vector<Fila> escritas;
    for (Fila f : filas) {
        // Worked out, like `masterOrig` on the next statement, before `f` is changed; after the
        // re-keying below the comparison with the old values would no longer hold.
        const bool esTop = txt(f, "CODIGO") == viejo && nivel(f) == nivelViejo && nivel(f) < 9 &&
                           txt(f, "MASTER") == masterViejo;
        const QString masterOrig = f.value(QStringLiteral("MASTER")).toString();
        f.insert(QStringLiteral("NUMPRE"), numPre);
        if (!nobra.isEmpty())
            f.insert(QStringLiteral("NOBRA"), nobra);
        if (esTop) {
            f.insert(QStringLiteral("MASTER"), masterNuevo);
            f.insert(QStringLiteral("ORDEN"), orden);
        } else {
            f.insert(QStringLiteral("MASTER"), cambiaPrefijo(masterOrig, viejo, nuevo));
        }
        // An item keeps its CODIGO and its level; its place in the tree comes from MASTER and
        // SUBCAP. With "01" becoming "03", chapter "01.002" turns into "03.002", and the items
        // under it get that as MASTER.
        if (nivel(f) < 9) {
            f.insert(QStringLiteral("CODIGO"), cambiaPrefijo(txt(f, "CODIGO"), viejo, nuevo));
            f.insert(QStringLiteral("NIVEL"), nivel(f) + delta);
        }
        const QString cap = txt(f, "CAP");
        if (capNuevo != capViejo && (cap == capViejo || cap.startsWith(capViejo + QLatin1Char('.'))))
            f.insert(QStringLiteral("CAP"), capNuevo + cap.mid(capViejo.size()));
        // Only items are entered. A chapter moved by `delta` cannot be mistaken for one, because
        // the level check above keeps chapters at 8 or less.
        if (nivel(f) == 9)
            masterDeLinea[{masterOrig.trimmed(), txt(f, "SUBCAP")}] = f.value(QStringLiteral("MASTER")).toString();
        anadeFila(*codpre, f);
        codpre->post();
        escritas.push_back(f);
        if (progress)
            progress->step();
    }

    // The lines follow their items' new keys.
    auto med = tabla(obra, "MEDIC.DBF", QString());
    auto desc = tabla(obra, "DESCOMP.dbf", QString());
    for (auto [nombre, destino] : {std::pair{kDescomp, desc.get()}, std::pair{kMedic, med.get()}}) {
        for (Fila l : leeTabla(con, nombre)) {
            const auto it = masterDeLinea.find({txt(l, "MASTER"), txt(l, "SUBCAP")});
            if (it == masterDeLinea.end())
                continue;   // a line of no copied item would belong to nobody
            l.insert(QStringLiteral("MASTER"), it->second);
            l.insert(QStringLiteral("NUMPRE"), numPre);
            if (!nobra.isEmpty())
                l.insert(QStringLiteral("NPRE"), nobra);
            const QString cap = txt(l, "CAP");
            if (capNuevo != capViejo && (cap == capViejo || cap.startsWith(capViejo + QLatin1Char('.'))))
                l.insert(QStringLiteral("CAP"), capNuevo + cap.mid(capViejo.size()));
            anadeFila(*destino, l);
            destino->post();
        }
    }
    // `escritas` holds the rows with their new keys, so mirrors and codes are looked up and added
    // under the target budget.
    escribeEspejos(obra, escritas);
    escribeCodigos(obra, escritas);
    refrescaVistas(obra);
    r.codigo = nuevo;
    // The first row's CAP is the fallback; the loop then takes it from the chapter row that bears
    // the new code.
    r.cap = escritas.front().value(QStringLiteral("CAP")).toString().trimmed();
    for (const Fila &f : escritas)
        if (txt(f, "CODIGO") == nuevo && nivel(f) < 9)
            r.cap = txt(f, "CAP");
    r.filas = int(escritas.size());
    return r;
}

// --- Whole budgets -------------------------------------------------------------------------------

QString SiguienteNumeroPresupuesto(TDMObra &obra, bool soloRaices)
{
    auto rows = tabla(obra, "CODPRE.DBF", QLatin1String(presup::kOrdenArbol));
    // Numbers that are not numeric are ignored and gaps are not filled: 0001 and 0004 give 0005,
    // and a works without numbers gives 0001. Without `soloRaices`, rows lacking a root count too,
    // so their number is not handed out again.
    int mayor = 0;
    for (rows->first(); !rows->eof(); rows->next()) {
        if (soloRaices && rows->fieldByName(QStringLiteral("NIVEL")).asInteger() != 0)
            continue;
        bool ok = false;
        const int n = (*rows)["NUMPRE"].asString().trimmed().toInt(&ok);
        if (ok)
            mayor = std::max(mayor, n);
    }
    return core::PadZeros(QString::number(mayor + 1), 4);
}

static QString duplicaPresupuesto(TDMObra &obra, const QString &numPre, const QString &nombre, data::Progress *progress)
{
    const QString numero = SiguienteNumeroPresupuesto(obra);
    auto rows = tabla(obra, "CODPRE.DBF", QLatin1String(presup::kOrdenArbol));
    auto medic = tabla(obra, "MEDIC.DBF", kOrdenLineas);
    auto descomp = tabla(obra, "DESCOMP.dbf", kOrdenLineas);
    rows->setRange({numPre});
    // Tested before anything is written, so an unknown number leaves no card row behind.
    if (rows->isEmpty())
        throw data::DataError(QStringLiteral("No existe el presupuesto ") + numPre);
    if (progress)
        progress->setMaximum(rows->recordCount());
    // A null name is turned into an empty one, so the new root does not keep the source's title.
    // The empty works code leaves NOBRA and NPRE as they are, since the copy stays in the same
    // works.
    const std::vector<Fila> escritas =
        copiaPresupuesto(obra, *rows, *medic, *descomp, numPre, numero, QString(), nombre.isNull() ? QStringLiteral("") : nombre, progress);
    anadeFicha(obra, numero, nombre);
    escribeEspejos(obra, escritas);
    refrescaVistas(obra);
    return numero;
}

std::vector<std::pair<QString, QString>> PresupuestosDeCarpeta(const QString &carpetaOrigen)
{
    std::vector<std::pair<QString, QString>> out;
    data::Connection con(carpetaOrigen);
    if (!con.tableExists(QStringLiteral("CODPRE.DBF")))
        return out;
    data::Table rows(con, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presupuesto"));
    rows.setIndexFieldNames(QLatin1String(presup::kOrdenArbol));
    rows.open();
    // Only root rows are listed, so a budget without one is not offered. The number is returned as
    // stored and is trimmed where it is compared.
    for (rows.first(); !rows.eof(); rows.next())
        if (rows.fieldByName(QStringLiteral("NIVEL")).asInteger() == 0)
            out.emplace_back(rows["NUMPRE"].asString(), rows["DENOMPRE"].asString().trimmed());
    return out;
}

static QStringList copiaPresupuestosDeObra(TDMObra &obra, const QString &carpetaOrigen, const QString &numPre,
                                           data::Progress *progress)
{
    // Canonical paths are compared, so that the works' own folder is recognised through a link or
    // another spelling of its path.
    if (!obra.DBObra || QDir(carpetaOrigen).canonicalPath() == QDir(obra.DBObra->folder()).canonicalPath())
        throw data::DataError(QStringLiteral("Seleccione una obra distinta de la obra en curso"));
    data::Connection con(carpetaOrigen);
    data::Table rows(con, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presupuesto"));
    data::Table medic(con, QStringLiteral("MEDIC.DBF"), QStringLiteral("Medicion"));
    data::Table descomp(con, QStringLiteral("DESCOMP.dbf"), QStringLiteral("Descompuesto"));
    rows.setIndexFieldNames(QLatin1String(presup::kOrdenArbol));
    rows.open();
    medic.setIndexFieldNames(kOrdenLineas);
    medic.open();
    descomp.setIndexFieldNames(kOrdenLineas);
    descomp.open();

    const QString nobra = codigoObra(obra);
    QStringList fuentes;
    // An empty `numPre` takes every budget of the folder. A number that matches none leaves the
    // list empty, and nothing is written.
    for (const auto &[n, nombre] : PresupuestosDeCarpeta(carpetaOrigen))
        if (numPre.isEmpty() || n.trimmed() == numPre.trimmed())
            fuentes << n;
    if (progress)
        progress->setMaximum(rows.recordCount());
    // The next number is asked for once and then counted on: with 0004 as the highest, three
    // budgets become 0005, 0006 and 0007.
    int siguiente = SiguienteNumeroPresupuesto(obra).toInt();
    QStringList nuevos;
    for (const QString &fuente : fuentes) {
        const QString numero = core::PadZeros(QString::number(siguiente++), 4);
        // The rows take this works' code in place of the source's, and the null name lets each
        // root keep its title.
        const std::vector<Fila> escritas =
            copiaPresupuesto(obra, rows, medic, descomp, fuente, numero, nobra, QString(), progress);
        QString nombre;
        for (const Fila &f : escritas)
            if (nivel(f) == 0)
                nombre = txt(f, "DENOMPRE");
        // The card row names the budget copied, not the card's first budget.
        anadeFicha(obra, numero, nombre);
        // Rows written outside the budget rules still need their certification mirror.
        escribeEspejos(obra, escritas);
        nuevos << numero;
    }
    refrescaVistas(obra);
    return nuevos;
}

// What a paste or a copy writes into the works goes in whole or not at all.

uint32_t PegaPartidaPresupuesto(TDMObra &obra, const QString &carpeta, uint32_t padre, uint32_t sobre,
                                const OpcionesPegadoPresupuesto &opciones)
{
    // An exception in the worker skips the commit. A paste refused with a message returns 0 and
    // does reach it, but by then it has written nothing.
    data::WriteScope scope(QStringLiteral("Pegar partida"));
    const uint32_t fila = pegaPartida(obra, carpeta, padre, sobre, opciones);
    scope.commit();
    return fila;
}

CapituloPegado PegaCapituloPresupuesto(TDMObra &obra, const QString &carpeta, const QString &numPre, data::Progress *progress)
{
    // The worker refreshes the module's views before it returns, so that happens inside the scope,
    // ahead of the commit.
    data::WriteScope scope(QStringLiteral("Pegar capítulo"));
    CapituloPegado r = pegaCapitulo(obra, carpeta, numPre, progress);
    scope.commit();
    return r;
}

QString DuplicaPresupuesto(TDMObra &obra, const QString &numPre, const QString &nombre, data::Progress *progress)
{
    data::WriteScope scope(QStringLiteral("Duplicar presupuesto"));
    QString numero = duplicaPresupuesto(obra, numPre, nombre, progress);
    scope.commit();
    return numero;
}

QStringList CopiaPresupuestosDeObra(TDMObra &obra, const QString &carpetaOrigen, const QString &numPre, data::Progress *progress)
{
    // One scope covers all the budgets of the call, so a failure in the third also takes back the
    // first two.
    data::WriteScope scope(QStringLiteral("Copiar presupuesto desde otra obra"));
    QStringList nuevos = copiaPresupuestosDeObra(obra, carpetaOrigen, numPre, progress);
    scope.commit();
    return nuevos;
}

} // namespace works
