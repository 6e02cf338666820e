/*
 * Numbers, saves, deletes and fills the offers of a budget, and adds or drops the price column
 * each supplier has in the offer lines file. Offers are reached through the budget and offer
 * number, mostly on auxiliary cursors whose filter and range are cleared first under a guard.
 * Saving a new offer settles its number and posts it under one table lock. The column changes
 * alter the file's structure, so they go through reestructura, which first makes this program's
 * cursors let go of the file.
 */
#include "purchasing/OfertasCapPart.h"

#include "core/CodigoLibre.h"
#include "core/PimbrelError.h"
#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/FreedTables.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "works/OpenWorks.h"
#include "works/WorksRegister.h"
#include "xbase/Error.h"
#include "xbase/Table.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <functional>
#include <set>

namespace purchasing {

namespace {

const QString kPrefijo = QStringLiteral("PR_");
const QString kOrdenOfertas = QStringLiteral("NUMPRE;CODOFERTA;DATAOFERTA");
const QString kOrdenArbol = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");

QString texto(const data::Dataset &ds, const char *campo)
{
    return ds.fieldByName(QLatin1String(campo)).asString().trimmed();
}

// A budget row within its budget: parent, level and order (to three decimals, as stored).
QString claveFila(const QString &master, int nivel, double orden)
{
    // Parent 01, level 9 and order 2.5 give "01|9|2.500". The fixed three decimals let two orders
    // be compared as text without floating-point noise.
    return master + QLatin1Char('|') + QString::number(nivel) + QLatin1Char('|') + QString::number(orden, 'f', 3);
}

QString claveFila(const data::Dataset &ds)
{
    return claveFila(texto(ds, "MASTER"), ds.fieldByName(QStringLiteral("NIVEL")).asInteger(),
                     ds.fieldByName(QStringLiteral("ORDEN")).asFloat());
}

bool existeOferta(data::Dataset &cabAux, const QString &numpre, const QString &codoferta)
{
    // A filter or range left on the cursor could hide an offer that exists, and its number would
    // then be taken as free.
    data::CursorGuard keep(cabAux);
    cabAux.setFiltered(false);
    cabAux.cancelRange();
    cabAux.setIndexFieldNames(kOrdenOfertas);
    return cabAux.findKey({numpre, codoferta});
}

// The offers this routine is saving: their post runs beforePost again, which lets them through.
std::set<const data::Dataset *> &guardando()
{
    static std::set<const data::Dataset *> rows;
    return rows;
}

// Runs `cambio` on the lines file of `obra` while nothing of this program holds it: `cursores`
// and the open works module's lines let go of it and come back whatever happens.
void reestructura(data::Connection &obra, const std::vector<data::Table *> &cursores, const QString &queNoSeHace,
                  const std::function<void(const std::string &ruta)> &cambio)
{
    std::vector<data::Table *> todos(cursores);
    // cleanPath drops a trailing slash, which would otherwise leave fileName empty and the open
    // works module unfound.
    const QString carpeta = QFileInfo(QDir::cleanPath(obra.folder())).fileName();
    if (TDMObra *modulo = works::BuscaDMObra(works::NombreModuloObra(carpeta)))
        if (modulo->DetOferta)
            todos.push_back(modulo->DetOferta);
    data::FreedTables libres;
    libres.free(todos);
    try {
        const QString ruta = obra.tablePath(kLineasOferta);
        if (ruta.isEmpty())
            throw core::Refusal(QStringLiteral("No existe el fichero de líneas de ofertas (") + kLineasOferta +
                                QStringLiteral(") en la carpeta de la obra. ") + queNoSeHace);
        cambio(ruta.toStdString());
    } catch (const xbase::LockError &) {
        // Lock conflicts are caught ahead of the general xbase error so that the user reads about
        // the other workstation, not the raw text. In each failure branch the cursors are taken
        // back before anything is thrown.
        libres.takeBackQuietly();
        throw core::Refusal(QStringLiteral("Las ofertas de la obra están abiertas en otro puesto. ") + queNoSeHace +
                            QStringLiteral("\r\nInténtelo cuando nadie más tenga abierta la obra ni sus ofertas."));
    } catch (const xbase::Error &e) {
        libres.takeBackQuietly();
        throw core::Refusal(QString::fromUtf8(e.what()) + QStringLiteral(". ") + queNoSeHace);
    } catch (...) {
        libres.takeBackQuietly();
        throw;
    }
    libres.takeBack();
}

} // namespace

QString ColumnaPrecioProveedor(const QString &codprov)
{
    return kPrefijo + codprov.trimmed();
}

// Reads the suppliers from the column names, so PR_00012 gives 00012. The last five characters are
// taken, which relies on supplier codes being five long. Calculated fields are passed over because
// they are not columns of the file.
QStringList ProveedoresConColumna(const data::Dataset &lineas)
{
    QStringList out;
    for (const auto &f : lineas.fields())
        if (!f->isCalculated() && f->fieldName().startsWith(kPrefijo, Qt::CaseInsensitive))
            out << f->fieldName().right(5);
    return out;
}

QString SiguienteCodigoOferta(data::Dataset &cabAux, const QString &numpre)
{
    data::CursorGuard keep(cabAux);
    cabAux.setFiltered(false);
    cabAux.cancelRange();
    cabAux.setIndexFieldNames(kOrdenOfertas);
    cabAux.setRange({numpre});
    // Numbers are compared as numbers: a hand-typed one need not be zero-padded.
    qlonglong mayor = 0;
    // Takes the highest number, not the first gap: 7 and 0000000012 give 0000000013, and a budget
    // without offers gives 0000000001. A code that is not a number converts to 0 and so doesn't
    // count. The result stays free only while the caller holds the table lock.
    for (cabAux.first(); !cabAux.eof(); cabAux.next())
        mayor = std::max(mayor, texto(cabAux, "CODOFERTA").toLongLong());
    return QString::number(mayor + 1).rightJustified(10, QLatin1Char('0'));
}

void GuardaOfertaNueva(data::Dataset &cab, data::Dataset &cabAux)
{
    // Edits of an existing offer keep their number and leave here. So does the second call, made
    // when the post below runs beforePost again; without that check the save would call itself
    // endlessly.
    if (cab.state() != data::DatasetState::Insert || guardando().count(&cab))
        return;
    const QString numpre = texto(cab, "NUMPRE");
    data::Field &codigo = cab.fieldByName(QStringLiteral("CODOFERTA"));
    const QString propuesto = codigo.asString().trimmed();
    QString guardado = propuesto;
    guardando().insert(&cab);
    // Takes the dataset off the list on the way out, also when the post throws. Left there, its
    // next new offer would skip the number check.
    struct Fin {
        const data::Dataset *ds;
        ~Fin() { guardando().erase(ds); }
    } fin{&cab};
    // The check and the post share one lock, so no other workstation can take the number between
    // them.
    core::ConBloqueoTabla(cabAux, [&] {
        // Under the lock the file is as every workstation left it: an empty or taken number
        // gets the budget's next one.
        if (guardado.isEmpty() || existeOferta(cabAux, numpre, guardado)) {
            guardado = SiguienteCodigoOferta(cabAux, numpre);
            codigo.setAsString(guardado);
        }
        cab.post();
    });
    // Told after the locked section, so that an open message doesn't keep other workstations
    // waiting. An offer that came without a number is numbered silently, as nothing the user saw
    // has changed.
    if (!propuesto.isEmpty() && guardado != propuesto)
        data::prompt().inform(QStringLiteral("El número de oferta ") + propuesto +
                              QStringLiteral(" lo ha tomado otro puesto mientras se preparaba la oferta.\r\n"
                                             "Se ha guardado con el número ") +
                              guardado + QLatin1Char('.'));
}

// Deletes the lines first and then the header, in one write scope that is committed only when both
// steps got through. The keys and record number are read from cab at the start. That number is
// then used on cabAux, so both must be cursors on the same table.
void BorraOferta(data::Dataset &cab, data::Dataset &cabAux, data::Dataset &lineasAux)
{
    const QString numpre = texto(cab, "NUMPRE");
    const QString codoferta = texto(cab, "CODOFERTA");
    const uint32_t recno = cab.recNo();
    data::WriteScope scope(QStringLiteral("Eliminar la oferta"));
    {
        data::CursorGuard keep(lineasAux);
        lineasAux.setFiltered(false);
        lineasAux.cancelRange();
        lineasAux.setIndexFieldNames(QStringLiteral("NUMPRE;CODOFERTA"));
        lineasAux.setRange({numpre, codoferta});
        data::deleteRows(lineasAux);
    }
    {
        data::CursorGuard keep(cabAux);
        cabAux.setFiltered(false);
        cabAux.cancelRange();
        cabAux.refresh();
        // The refresh above lets this test see the file as it is now. If the header has already
        // gone, its lines are still removed and the deletion counts as done.
        if (cabAux.bookmarkValid(recno)) {
            cabAux.gotoBookmark(recno);
            cabAux.deleteRecord();
        }
    }
    scope.commit();
}

// Copies the selected budget rows into the offer and returns how many were added. Rows the offer
// already holds are skipped, so 0 can also mean that everything was there.
int AnadeFilasPresupuesto(data::Dataset &lineas, data::Dataset &presup, data::Dataset &seleccion, const QString &numpreOferta,
                          const QString &codoferta)
{
    if (!seleccion.active() || seleccion.isEmpty())
        return 0;
    data::CursorGuard keepLineas(lineas);
    data::CursorGuard keepPresup(presup);
    data::ControlsGuard quiet(lineas);
    lineas.checkBrowseMode();

    // What the offer holds already, by budget row.
    QSet<QString> tiene;
    lineas.setFiltered(false);
    lineas.cancelRange();
    lineas.setIndexFieldNames(QStringLiteral("NUMPRE;CODOFERTA"));
    lineas.setRange({numpreOferta, codoferta});
    for (lineas.first(); !lineas.eof(); lineas.next())
        tiene.insert(texto(lineas, "NUMPRE") + QLatin1Char('|') + claveFila(lineas));

    presup.setFiltered(false);
    presup.cancelRange();
    presup.setIndexFieldNames(kOrdenArbol);

    const QDate hoy = QDate::currentDate();
    int anadidas = 0;
    data::WriteScope scope(QStringLiteral("Partidas de la oferta"));
    data::TableLockGuard lock(lineas);
    auto anade = [&](const data::Dataset &fila) {
        const QString numpre = texto(fila, "NUMPRE");
        const QString clave = numpre + QLatin1Char('|') + claveFila(fila);
        if (tiene.contains(clave))
            return;
        // Noted at once, so a row selected by itself and again through its chapter goes in only
        // once.
        tiene.insert(clave);
        lineas.append();
        auto copia = [&](const char *a, const char *de) { lineas.fieldByName(QLatin1String(a)).setValue(fila.fieldByName(QLatin1String(de)).value()); };
        lineas.fieldByName(QStringLiteral("NUMPRE")).setAsString(numpre);
        lineas.fieldByName(QStringLiteral("CODOFERTA")).setAsString(codoferta);
        lineas.fieldByName(QStringLiteral("CODPROV")).setAsString(QString());
        lineas.fieldByName(QStringLiteral("DATAPET")).setAsDateTime(hoy);
        for (const char *f : {"CODIGO", "CAP", "SUBCAP", "MASTER", "NIVEL", "ORDEN", "DENOMPRE"})
            copia(f, f);
        copia("DESC", "DESC1");
        copia("CANTPRE", "CANT");
        copia("PRECIO", "PREMAT");
        lineas.post();
        ++anadidas;
    };
    for (seleccion.first(); !seleccion.eof(); seleccion.next()) {
        // A line outside the offer's budget would fall outside the offer's lines.
        if (texto(seleccion, "NUMPRE") != numpreOferta)
            continue;
        if (seleccion.fieldByName(QStringLiteral("NIVEL")).asInteger() == 9) {
            anade(seleccion);
            continue;
        }
        // A chapter brings every row below it, of its own budget only: the codes of another
        // budget's chapters are the same ones.
        const QString &numpre = numpreOferta;
        const QString codigo = texto(seleccion, "CODIGO");
        // Every text starts with an empty one, so a chapter without a code would bring in the
        // whole budget.
        if (codigo.isEmpty())
            continue;
        presup.setRange({numpre});
        // The tree order sorts by MASTER within the budget, so the rows below a chapter lie
        // together. For chapter 01 the search lands on the first MASTER from 01 onwards, goes
        // through 01 and 0101, and stops at 02.
        for (presup.findNearest({numpre, codigo}); !presup.eof(); presup.next()) {
            if (!texto(presup, "MASTER").startsWith(codigo))
                break;
            anade(presup);
        }
    }
    lock.release();
    scope.commit();
    return anadidas;
}

void AnadeColumnaProveedor(data::Connection &obra, const QString &codprov, const std::vector<data::Table *> &cursores)
{
    const QString columna = ColumnaPrecioProveedor(codprov);
    // The definition is parsed before any cursor lets go of the file, so an error in it leaves the
    // open tables untouched.
    const xbase::Schema def = data::Connection::parseFieldList(columna + QStringLiteral(",double,15,4;"));
    reestructura(obra, cursores, QStringLiteral("No se ha añadido el proveedor ") + codprov.trimmed() + QLatin1Char('.'),
                 [&](const std::string &ruta) { xbase::Table::addColumns(ruta, def.fields()); });
}

// Refuses when the supplier has no column, and returns false only when the user declines to lose
// the prices. Other failures are thrown, so true means the column is gone.
bool QuitaColumnaProveedor(data::Connection &obra, const QString &codprov, const std::vector<data::Table *> &cursores)
{
    const QString columna = ColumnaPrecioProveedor(codprov);
    bool conPrecios = false;
    {
        // This cursor lives in its own block so that it is closed before the restructuring, which
        // needs the file free. reestructura knows nothing of it and could not release it.
        data::Table lineas(obra, kLineasOferta, QStringLiteral("DetOfertaPrecios"));
        lineas.open();
        const data::Field *f = lineas.findField(columna);
        if (!f)
            throw core::Refusal(QStringLiteral("El proveedor ") + codprov.trimmed() +
                                QStringLiteral(" no tiene columna de precios en las ofertas de la obra"));
        // Stops at the first price found. Null and zero both count as no price, so a column
        // holding only those is dropped without asking.
        for (lineas.first(); !lineas.eof() && !conPrecios; lineas.next())
            conPrecios = !f->isNull() && f->asFloat() != 0;
    }
    // Typed prices go with the column: they are asked for, never dropped unseen.
    if (conPrecios &&
        !data::prompt().confirm(QStringLiteral("El proveedor ") + codprov.trimmed() +
                                QStringLiteral(" tiene precios en las ofertas de la obra.\r\n"
                                               "¿ Desea eliminar su columna y todos sus precios ?")))
        return false;
    reestructura(obra, cursores, QStringLiteral("No se ha eliminado el proveedor ") + codprov.trimmed() + QLatin1Char('.'),
                 [&](const std::string &ruta) { xbase::Table::dropColumns(ruta, {columna.toStdString()}); });
    return true;
}

} // namespace purchasing
