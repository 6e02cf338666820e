// The budget window's commands that change the keys of rows after they exist: line
// renumbering, a chapter's code, a budget's number.

#include "works/ui/budget/TFrmPresup.h"

#include "core/PimbrelText.h"
#include "core/ui/TInputBoxFrm.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "widgets/HourglassGuard.h"
#include "xbase/FilterText.h"
#include "works/TDMObraRecalculo.h"

#include <QInputDialog>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Rewrites key values in the budget files together with the rows that refer to them, so parents,
// items and lines stay linked. Each command finds its row from the selected tree node or the
// current item, stops with an exception if the budget is closed, and then writes. Renames go
// through separate cursors opened on the files, which is why the window's own tables are refreshed
// afterwards and the tree is reloaded when its codes change. Rows are gathered as bookmarks or
// handed to a rekeying helper before their keys change, because a changed key can move a row out
// of the walk. The last command deletes a budget's decomposition lines and has the budget priced
// again.
QString filtroIgual(const char *field, const QString &value)
{
    // The value is trimmed here, so callers can pass a field's text with its padding, as they do
    // with budget numbers.
    return QString::fromStdString(xbase::filterEquals(field, value.trimmed().toStdString()));
}

// Every row of `file` whose `field` is `from` gets `to` (through a cursor of its own: no rules).
void renombra(data::Connection &db, const char *file, const char *field, const QString &from, const QString &to,
              const QString &extraFilter = {})
{
    data::Table t(db, QLatin1String(file));
    t.open();
    // A file without the field is left as it is, so one field name can be run over a list of
    // files.
    if (!t.findField(QLatin1String(field)))
        return;
    QString filtro = filtroIgual(field, from);
    // Both conditions are wrapped in parentheses so that operators inside the extra filter cannot
    // regroup the key comparison.
    if (!extraFilter.isEmpty())
        filtro = QLatin1Char('(') + filtro + QStringLiteral(") AND (") + extraFilter + QLatin1Char(')');
    t.setFilter(filtro);
    t.setFiltered(true);
    // Each changed row leaves the filter.
    data::rekeyRows(t, [&](data::Dataset &) { t.fieldByName(QLatin1String(field)).setAsString(to); });
}

// It reports a closed budget by throwing, not by a result, so callers need no test but must call
// it ahead of the writes it has to stop. An empty state means the budget is open.
void compruebaAbierto(TDMObra &dm, const QString &numPre)
{
    if (!dm.EstadoCierre(numPre).isEmpty())
        throw data::DataError(QStringLiteral("No se puede modificar un presupuesto Anulado o Bloqueado. Presupuesto ") +
                              numPre.trimmed());
}

} // namespace

bool TFrmPresup::PideTexto(const QString &caption, const QString &prompt, QString &answer)
{
    // When the hook is set it answers in place of the dialog. Either way the answer carries the
    // proposed text in and the new text out, and false makes the caller stop.
    if (RespondeNombre)
        return RespondeNombre(prompt, answer);
    return InputBoxQuery(caption, prompt, answer);
}

void TFrmPresup::ReorganizarMedClick()
{
    TDMObra *dm = DMObra();
    if (!dm || dm->Presup->isEmpty())
        return;
    const bool mediciones = PresupControl->currentIndex() != 2;
    data::Table &lineas = mediciones ? *dm->Medicion : *dm->Descompuesto;
    // A line still being typed is stored first, so that it is among the rows collected and
    // numbered below.
    if (lineas.editing())
        lineas.post();
    compruebaAbierto(*dm, (*dm->Presup)["NUMPRE"].asString());
    HourglassGuard hourglass;
    // The item keeps its quantity and prices: only the lines' order numbers change.
    data::TagGuard<data::Field> cant(dm->Presup->fieldByName(QStringLiteral("CANT")), 1);
    data::TagGuard<data::Field> premob(dm->Presup->fieldByName(QStringLiteral("PREMOB")), -1);
    std::vector<data::Bookmark> marcas;
    {
        data::ControlsGuard quiet(lineas);
        // All positions are taken before any write, so the numbering follows the order the lines
        // had at the start even if a new ORDEN moves a row.
        for (lineas.first(); !lineas.eof(); lineas.next())
            marcas.push_back(lineas.bookmark());
        // From the last backwards, so that no two lines share an order number meanwhile.
        for (size_t k = marcas.size(); k > 0; --k) {
            lineas.gotoBookmark(marcas[k - 1]);
            lineas.edit();
            // Numbers are the position times ten: three lines get 30, then 20, then 10. The gaps
            // leave room for lines placed in between later.
            lineas.fieldByName(QStringLiteral("ORDEN")).setAsFloat(double(k) * 10);
            lineas.post();
        }
    }
    lineas.refresh();
    lineas.first();
}

void TFrmPresup::CambiarCodigoCapituloClick()
{
    TDMObra *dm = DMObra();
    QTreeWidgetItem *node = NodoSeleccionado();
    const int imagen = ImagenNodo(node);
    if (!dm || !node || (imagen != 1 && imagen != 14)) {
        data::prompt().error(QStringLiteral("No se puede cambiar el código a este elemento"));
        return;
    }
    data::Table &c = *dm->PresupCalculs;
    // Range and filter are lifted before the jump, as the row of the tree node may lie outside
    // whatever the cursor was last limited to.
    c.cancelRange();
    c.setFiltered(false);
    c.gotoBookmark(RegistroNodo(node));
    const QString numpre = c["NUMPRE"].asString();
    const QString viejo = c["CODIGO"].asString().trimmed();
    // The old code is the proposed answer, so accepting it unchanged ends at the equality test
    // below without touching any row.
    QString nuevo = viejo;
    if (!PideTexto(QStringLiteral("Nuevo código de capítulo"), QStringLiteral(" Código :"), nuevo))
        return;
    nuevo = nuevo.trimmed();
    if (nuevo.isEmpty() || nuevo == viejo)
        return;
    compruebaAbierto(*dm, numpre);
    data::Table &aux = *dm->PresupAux;
    aux.cancelRange();
    aux.setFiltered(false);
    aux.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    aux.setRange({numpre});
    // Two chapters with one code would share their children.
    aux.setFilterCallback([&nuevo](data::Dataset &r) {
        return r.fieldByName(QStringLiteral("NIVEL")).asInteger() < 9 &&
               r.fieldByName(QStringLiteral("CODIGO")).asString().trimmed() == nuevo;
    });
    aux.setFiltered(true);
    // The result is read while the filter is still on; after it is lifted, the test would tell
    // only whether the budget has rows.
    const bool ocupado = !aux.isEmpty();
    aux.setFiltered(false);
    // The callback holds a reference to the local code, so it must be removed before this method
    // returns.
    aux.setFilterCallback(nullptr);
    if (ocupado) {
        aux.cancelRange();
        data::prompt().error(QStringLiteral("El código ") + nuevo + QStringLiteral(" ya existe en el presupuesto ") + numpre);
        return;
    }

    HourglassGuard hourglass;
    // The destructor runs on every way out from here on, including an exception halfway through
    // the renames. It swallows errors from the reload because an exception leaving a destructor
    // during unwinding would end the program. Declared after the hourglass, it is destroyed first,
    // so the tree is rebuilt with the wait cursor still showing.
    struct Restore {
        TFrmPresup *w;
        data::Table &aux;
        QString numpre;
        ~Restore()
        {
            aux.setFiltered(false);
            aux.cancelRange();
            aux.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
            try {
                w->RecargaYSelecciona(numpre);
            } catch (const std::exception &) {
                // The tree stays as it was; the next rebuild shows the new codes.
            }
        }
    } restore{this, aux, numpre};

    // MASTER is part of the index in use, so changing it during the walk would move rows under the
    // cursor and some could be skipped or met twice. The bookmarks fix the set beforehand.
    std::vector<data::Bookmark> filas;
    for (aux.first(); !aux.eof(); aux.next())
        if (aux["MASTER"].asString().trimmed() == viejo || aux["CODIGO"].asString().trimmed() == viejo)
            filas.push_back(aux.bookmark());
    aux.cancelRange();
    for (data::Bookmark b : filas) {
        aux.gotoBookmark(b);
        const QString nobra = aux["NOBRA"].asString(), subcap = aux["SUBCAP"].asString();
        // This is decided before the edit, because MASTER is overwritten further down and could no
        // longer be compared with the old code.
        const bool hijo = aux["MASTER"].asString().trimmed() == viejo;
        if (hijo) {
            // The item's lines are keyed by its parent's code.
            const QString extra = filtroIgual("NUMPRE", numpre) + QStringLiteral(" AND ") + filtroIgual("SUBCAP", subcap) +
                                  QStringLiteral(" AND ") + filtroIgual("NPRE", nobra);
            // The lines are found by budget, SUBCAP and NPRE as well as the old parent code, so
            // equal codes in other budgets are untouched. Changing 01 to 05 moves the lines of an
            // item under 01 to MASTER 05, and then the item itself.
            renombra(*dm->DBObra, "DESCOMP.dbf", "MASTER", viejo, nuevo, extra);
            renombra(*dm->DBObra, "MEDIC.DBF", "MASTER", viejo, nuevo, extra);
        }
        aux.edit();
        if (aux.fieldByName(QStringLiteral("NIVEL")).asInteger() > 0
            && aux["CAP"].asString().trimmed() == viejo.left(2))
            aux.fieldByName(QStringLiteral("CAP")).setAsString(nuevo);
        if (hijo)
            aux.fieldByName(QStringLiteral("MASTER")).setAsString(nuevo);
        if (aux["CODIGO"].asString().trimmed() == viejo)
            aux.fieldByName(QStringLiteral("CODIGO")).setAsString(nuevo);
        aux.post();
    }
    // The line files were changed through other cursors, so these tables reread them before the
    // restore step reloads the tree.
    dm->Presup->refresh();
    dm->Medicion->refresh();
    dm->Descompuesto->refresh();
}

void TFrmPresup::AsignarNumeroClick()
{
    TDMObra *dm = DMObra();
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!dm || !node)
        return;
    data::Table &ptr = *dm->PointerPresup;
    ptr.cancelRange();
    ptr.setFiltered(false);
    ptr.gotoBookmark(RegistroNodo(node));
    const QString viejo = ptr["NUMPRE"].asString();
    compruebaAbierto(*dm, viejo);

    // The two lists run in parallel: the position of the chosen text in the first gives the bare
    // number in the second. Both must be filled in the same step, after the skip test.
    QStringList items, numeros;
    {
        data::Table fichas(*dm->DBObra, QStringLiteral("FITPRE.DBF"));
        fichas.open();
        for (fichas.first(); !fichas.eof(); fichas.next()) {
            const QString numero = fichas["NUMERO"].asString().trimmed();
            if (numero.isEmpty() || numero == QLatin1String("0000"))
                continue;
            items << numero + QStringLiteral(" - ") + fichas["DENOM"].asString().trimmed();
            numeros << numero;
        }
    }
    if (items.isEmpty()) {
        data::prompt().error(QStringLiteral("No hay fichas de obras definidas para cambiar el número de \r\npresupuesto."));
        return;
    }
    const QString caption = QStringLiteral("Selección de número de Presupuesto");
    QString elegido;
    if (EligeDeLista) {
        elegido = EligeDeLista(caption, items);
    } else {
        bool ok = false;
        elegido = QInputDialog::getItem(this, caption, QStringLiteral("N.PRY"), items, 0, false, &ok);
        // A cancelled dialog leaves an empty choice. Every entry contains a dash separator, so the
        // empty text is not found and the method ends below.
        if (!ok)
            elegido.clear();
    }
    const int i = int(items.indexOf(elegido));
    if (i < 0)
        return;
    const QString nuevo = numeros[i];
    if (nuevo == viejo.trimmed())
        return;
    // Two budgets under one number would become one.
    {
        data::Table t(*dm->DBObra, QStringLiteral("CODPRE.DBF"));
        t.open();
        t.setFilter(filtroIgual("NUMPRE", nuevo));
        t.setFiltered(true);
        if (!t.isEmpty()) {
            data::prompt().error(QStringLiteral("El número de presupuesto ") + nuevo + QStringLiteral(" ya está en uso"));
            return;
        }
    }

    HourglassGuard hourglass;
    data::Table &presup = *dm->Presup;
    // A pending edit of the item is dropped, not stored, since its row is about to get another
    // budget number.
    if (presup.editing())
        presup.cancel();
    {
        // Empty CAP and SUBCAP take their defaults, as the key needs them.
        data::Table t(*dm->DBObra, QStringLiteral("CODPRE.DBF"));
        t.open();
        // The filter is on the field being rewritten, so each row drops out once it has its new
        // number, as in the general rename.
        t.setFilter(filtroIgual("NUMPRE", viejo));
        t.setFiltered(true);
        data::rekeyRows(t, [&](data::Dataset &) {
            if (t["CAP"].asString().trimmed().isEmpty())
                t.fieldByName(QStringLiteral("CAP")).setAsString(QStringLiteral("00"));
            if (t["SUBCAP"].asString().trimmed().isEmpty())
                t.fieldByName(QStringLiteral("SUBCAP")).setAsString(QStringLiteral("0000"));
            t.fieldByName(QStringLiteral("NUMPRE")).setAsString(nuevo);
        });
    }
    // What belongs to the budget by its number follows it.
    for (const char *file : {"CODCERT.dbf", "MEDIC.DBF", "DESCOMP.dbf", "NotaPre.dbf", "TOTALES.DBF", "CONCEPT.DBF",
                             "CAPCOST.DBF"})
        renombra(*dm->DBObra, file, "NUMPRE", viejo, nuevo);
    // All the renaming went through private cursors, so each open table has to reread its rows
    // before the tree is loaded under the new number.
    for (data::Table *t : {dm->Presup, dm->PresupAux, dm->PresupCalculs, dm->PointerPresup, dm->CapitulosPresup,
                           dm->Medicion, dm->MedicionAux, dm->Descompuesto, dm->DescompuestoAux, dm->Notas, dm->Totales,
                           dm->Conceptos, dm->Certific, dm->CertificAux})
        if (t->active())
            t->refresh();
    RecargaYSelecciona(nuevo);
}

void TFrmPresup::BorrarDescompuestosBtnClick()
{
    TDMObra *dm = DMObra();
    QTreeWidgetItem *node = NodoSeleccionado();
    // Only a node with image 0 is accepted, and its bookmark is used below to find a row in
    // PointerPresup.
    if (!dm || !node || ImagenNodo(node) != 0)
        return;
    const QString numpre = NumPresup;
    if (data::prompt().ask(QStringLiteral("¿ Desea eliminar los TODOS los descompuestos del Presupuesto ") + numpre,
                           data::Buttons::YesNo, data::caption::Pregunta) != data::Answer::Yes)
        return;
    compruebaAbierto(*dm, numpre);
    HourglassGuard hourglass;
    // The budget's own works code: the recalculation gives it to every row it rewrites.
    dm->PointerPresup->cancelRange();
    dm->PointerPresup->setFiltered(false);
    dm->PointerPresup->gotoBookmark(RegistroNodo(node));
    const QString nobra = (*dm->PointerPresup)["NOBRA"].asString();
    {
        data::Table &aux = *dm->DescompuestoAux;
        data::CursorGuard keep(aux);
        data::ControlsGuard quiet(aux);
        data::TagGuard<data::Dataset> byProgram(*dm->Descompuesto, 1);
        aux.cancelRange();
        aux.setFiltered(false);
        aux.setFilter(filtroIgual("NUMPRE", numpre));
        aux.setFiltered(true);
        data::deleteRows(aux);
        // The filter is switched off and emptied before the recalculation, so the shared auxiliary
        // cursor does not stay limited to this budget.
        aux.setFiltered(false);
        aux.setFilter(QString());
    }
    // The items are priced again: without lines each keeps its price as its own amount.
    works::RecalculaPresupuesto(dm->DBObra->folder(), nobra, numpre,
                                works::OpcionesRecalculo{});
    for (data::Table *t : {dm->Presup, dm->PresupCalculs, dm->Descompuesto, dm->DescompuestoAux})
        if (t->active())
            t->refresh();
    MuestraNodo(NodoSeleccionado());
    // The wait cursor is released before the message, which waits for the user.
    hourglass.Release();
    data::prompt().inform(QStringLiteral("Descompuestos eliminados"), QStringLiteral("Aviso"));
}
