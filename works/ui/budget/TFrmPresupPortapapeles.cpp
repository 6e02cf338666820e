// The budget window's copies: the item and chapter clipboards, the duplicate of a budget and
// the copy of another works' budgets (works/PortapapelesPresupuesto.h does the work).

#include "works/ui/budget/TFrmPresup.h"

#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "works/PortapapelesPresupuesto.h"
#include "works/ui/EligeObra.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmPastePartidas.h"

#include "widgets/WindowAccess.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

// Builds the copy and paste actions through one lambda, so that each gets the same permission
// check and error handling. Five go into the tree's menu; the copy from another works goes on the
// toolbar.
void TFrmPresup::construyeMenuPortapapeles()
{
    // An entry given an operation needs that permission. The two plain copies pass none and run
    // unchecked, while the pastes, the duplicate and the copy from another works pass Anadir.
    auto entrada = [this](const char *name, const char *caption, const char *theme, QStyle::StandardPixmap fallback,
                          void (TFrmPresup::*run)(), std::optional<data::Operacion> op = std::nullopt) {
        auto *a = new QAction(QIcon::fromTheme(QLatin1String(theme), style()->standardIcon(fallback)),
                              QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        if (op)
            widgets::GuardAction(a, this, *op);
        connect(a, &QAction::triggered, this, [this, run, op] {
            // The permission is asked for at each click, before the handler runs, besides the
            // guard put on the action when it was built.
            if (op && !ExigePermiso(*op))
                return;
            // No exception may leave a slot called by Qt's event loop. An aborted or cancelled
            // operation ends silently and is caught ahead of std::exception, so that it is not
            // shown as an error; any other standard exception becomes a message.
            try {
                (this->*run)();
            } catch (const data::AbortError &) {
            } catch (const data::OperationCancelled &) {
            } catch (const std::exception &e) {
                data::prompt().error(QString::fromUtf8(e.what()));
            }
        });
        return a;
    };
    CopiarPartida1 = entrada("CopiarPartida1", "Copiar Partida...", "edit-copy", QStyle::SP_FileIcon,
                             &TFrmPresup::CopiarPartida1Click);
    PegarPartida1 = entrada("PegarPartida1", "Pegar Partida...", "edit-paste", QStyle::SP_DialogApplyButton,
                            &TFrmPresup::PegarPartida1Click, data::Operacion::Anadir);
    CopiarCaptulo1 = entrada("CopiarCaptulo1", "Copiar Capítulo...", "edit-copy", QStyle::SP_DirIcon,
                             &TFrmPresup::CopiarCaptulo1Click);
    PegarCaptulo1 = entrada("PegarCaptulo1", "Pegar Capítulo...", "edit-paste", QStyle::SP_DirOpenIcon,
                            &TFrmPresup::PegarCaptulo1Click, data::Operacion::Anadir);
    EnlamismaObra1 = entrada("EnlamismaObra1", "Duplicar Presupuesto...", "edit-copy", QStyle::SP_FileDialogNewFolder,
                             &TFrmPresup::EnlamismaObra1Click, data::Operacion::Anadir);
    CopiarPresupBtn = entrada("CopiarPresupBtn", "Copiar Presupuesto desde otra Obra...", "document-import",
                              QStyle::SP_DriveNetIcon, &TFrmPresup::CopiarPresupClick, data::Operacion::Anadir);
    // Qt's default tooltip is the text stripped of its trailing dots; this one keeps the caption
    // as written.
    CopiarPresupBtn->setToolTip(CopiarPresupBtn->text());

    TreeMenu->addSeparator();
    for (QAction *a : {CopiarPartida1, PegarPartida1, CopiarCaptulo1, PegarCaptulo1, EnlamismaObra1})
        TreeMenu->addAction(a);
    ToolBar2->addAction(CopiarPresupBtn);
    // The click handlers open their dialogs through these two functions and compare the result
    // with QDialog::Accepted. A replacement can fill in the dialog and return a result without
    // showing it.
    EjecutaPegado = [](TFrmPastePartidas &d) { return d.exec(); };
    EjecutaBuscaObras = [](TFrmBuscaObras &d) { return d.exec(); };
}

// Gives the record number of the grid's current item, or 0 for none: no data, a closed or empty
// table, or a row still being inserted, which has no record of its own yet. Record numbers start
// at 1, so 0 is free to mean this.
uint32_t TFrmPresup::filaPartidaActual()
{
    if (!m_dm || !m_dm->Presup->active() || m_dm->Presup->isEmpty() || m_dm->Presup->state() == data::DatasetState::Insert)
        return 0;
    return m_dm->Presup->recNo();
}

void TFrmPresup::CopiarPartida1Click()
{
    if (!m_dm || !DMGeneral)
        return;
    HourglassGuard wait;
    // The copy is told only a record number, so what is being typed must be in the table first.
    // The order matters for a new row too: filaPartidaActual() returns 0 until it is posted.
    if (m_dm->Presup->editing())
        m_dm->Presup->post();
    uint32_t fila = filaPartidaActual();
    const QList<data::Bookmark> marcadas = PartidasGrid->Model()->SelectedList();
    // A marked row wins over the current one, and only the first mark is copied: with records 7
    // and 9 listed and the cursor on 12, fila becomes 7.
    if (!marcadas.isEmpty())
        fila = marcadas.front();
    if (fila == 0)
        throw data::DataError(QStringLiteral("No hay ninguna partida seleccionada"));
    works::CopiaPartidaPresupuesto(*m_dm, fila, works::CarpetaPortapapelesPartida(*DMGeneral, true));
    // The marks go only after the copy succeeded; an exception above leaves them for another try.
    PartidasGrid->Model()->UnselectAll();
}

// Reads the copied item, shows it in the options dialog, pastes it and then rebuilds the tree
// around the result. Nothing is written until the dialog is accepted.
void TFrmPresup::PegarPartida1Click()
{
    if (!m_dm || !DMGeneral)
        return;
    const QString carpeta = works::CarpetaPortapapelesPartida(*DMGeneral, false);
    QString error;
    // An empty map means that there is nothing to paste, and the reason comes back in `error`.
    const QVariantMap copia = works::PartidaEnPortapapeles(carpeta, error);
    if (copia.isEmpty()) {
        data::prompt().message(data::MessageKind::Error, data::caption::Error, error, data::Buttons::Ok);
        return;
    }
    data::Table &presup = *m_dm->Presup;
    TFrmPastePartidas d(*DMGeneral, this);
    d.MuestraOrigen(copia.value(QStringLiteral("CODIGO")).toString().trimmed(),
                    copia.value(QStringLiteral("DENOMPRE")).toString().trimmed(),
                    copia.value(QStringLiteral("DESC1")).toString());
    // While a row is being edited the place is not the user's to choose: the box is disabled here
    // and the paste goes over the selected row, whatever d.Tipo() says.
    d.TipoInsertBox->setEnabled(!presup.editing());
    if (EjecutaPegado(d) != QDialog::Accepted)
        return;
    works::OpcionesPegadoPresupuesto o;
    o.colocacion = presup.editing() ? int(works::OpcionesPegadoPresupuesto::SobreSeleccionada) : d.Tipo();
    o.despues = d.PartidaEdt->text();
    o.presupuesto = d.PresupChk->isChecked();
    o.mediciones = d.MedicChk->isChecked();
    o.descompuesto = d.DescomChk->isChecked();

    // Items go among the children of the node shown (an item node: its chapter's).
    QTreeWidgetItem *node = NodoSeleccionado();
    if (node && ImagenNodo(node) == 2)
        node = node->parent();
    // Without a node the parent is 0. The parent, the target row and the budget's number are all
    // read before the paste, which may move the table's cursor.
    const uint32_t padre = node ? RegistroNodo(node) : 0;
    const uint32_t sobre = filaPartidaActual();
    const QString numPre = NumPresup;
    uint32_t pegada = 0;
    {
        HourglassGuard wait;
        // The tag and the hourglass last only for this block, so both are released before the tree
        // is loaded again below.
        data::TagGuard<data::Dataset> bulk(presup, 2);
        pegada = works::PegaPartidaPresupuesto(*m_dm, carpeta, padre, sobre, o);
    }
    // A result of 0 means that no item was pasted: the tree and the selection stay as they are.
    if (!pegada)
        return;
    // The tree and the items of the node shown again, on the pasted item.
    RecargaYSelecciona(numPre);
    if (QTreeWidgetItem *n = NodoDeRegistro(pegada)) {
        EstructuraTree->setCurrentItem(n);
        MuestraNodo(n);
    }
}

void TFrmPresup::CopiarCaptulo1Click()
{
    if (!m_dm || !DMGeneral)
        return;
    HourglassGuard wait;
    if (m_dm->Presup->editing())
        m_dm->Presup->post();
    // The tree's node when the tree is used, else the items grid's row when it is a chapter.
    uint32_t fila = 0;
    QTreeWidgetItem *node = NodoSeleccionado();
    const uint32_t actual = filaPartidaActual();
    // Only NIVEL 1 to 8 counts as a chapter here. With the focus outside the tree, a row of NIVEL
    // 3 is copied itself, while one of NIVEL 9 falls back to the tree's node. `actual` is tested
    // before the fields are read, so there is a row to read. If neither applies, fila stays 0.
    if (!EstructuraTree->hasFocus() && actual && m_dm->Presup->fieldByName(QStringLiteral("NIVEL")).asInteger() < 9 &&
        m_dm->Presup->fieldByName(QStringLiteral("NIVEL")).asInteger() > 0)
        fila = actual;
    else if (node)
        fila = RegistroNodo(node);
    works::CopiaCapituloPresupuesto(*m_dm, fila, works::CarpetaPortapapelesCapitulo(*DMGeneral, true));
}

// Pastes the copied chapter into the budget that owns the selected node, whichever level the node
// has, then looks the new chapter up by its code to show it.
void TFrmPresup::PegarCaptulo1Click()
{
    if (!m_dm || !DMGeneral)
        return;
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!node) {
        data::prompt().error(QStringLiteral("Seleccione el presupuesto donde pegar el capítulo"));
        return;
    }
    data::Table &aux = *m_dm->PointerPresup;
    QString numPre;
    {
        // The node's record may lie outside the current range or filter, so both are lifted while
        // its NUMPRE is read; the guard covers the cursor's state during the detour. A node whose
        // record is no longer valid ends the paste before anything changes.
        data::CursorGuard keep(aux);
        aux.cancelRange();
        aux.setFiltered(false);
        if (!aux.bookmarkValid(RegistroNodo(node)))
            return;
        aux.gotoBookmark(RegistroNodo(node));
        numPre = aux["NUMPRE"].asString();
    }
    if (m_dm->Presup->editing())
        m_dm->Presup->post();
    const int antes = m_treeTag;
    // m_treeTag must be put back even if the paste throws, hence the destructor. Left at -1, it
    // would outlast the failed paste.
    struct Restaura {
        int &tag;
        int antes;
        ~Restaura() { tag = antes; }
    } restaura{m_treeTag, antes};
    m_treeTag = -1;
    works::CapituloPegado r;
    {
        HourglassGuard wait;
        const QString carpeta = works::CarpetaPortapapelesCapitulo(*DMGeneral, false);
        // Without a copy the rule only tells so: no progress window for that.
        std::unique_ptr<data::Progress> progress;
        if (QFileInfo::exists(carpeta + QStringLiteral("/codprepp.dbf")))
            progress = data::prompt().beginProgress(QStringLiteral("Presupuesto ") + numPre.trimmed(), 0);
        if (progress)
            progress->setText(QStringLiteral("Copiando a Presupuesto ") + numPre.trimmed());
        r = works::PegaCapituloPresupuesto(*m_dm, carpeta, numPre, progress.get());
    }
    // Restored here already, because RecargaYSelecciona() below must run with the usual value; the
    // destructor later writes the same number again.
    m_treeTag = antes;
    if (r.filas == 0)
        return;
    RecargaYSelecciona(numPre);
    // The pasted chapter's node, shown.
    data::Table &calc = *m_dm->PresupCalculs;
    uint32_t recno = 0;
    {
        data::CursorGuard keep(calc);
        calc.cancelRange();
        calc.setFiltered(false);
        calc.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        calc.setRange({numPre});
        // Goes through the rows of this budget alone, in index order, and stops at the first
        // chapter whose trimmed code matches. If the code occurs twice, the one that sorts first
        // by MASTER, NIVEL and ORDEN is shown.
        for (calc.first(); !calc.eof(); calc.next())
            if (calc.fieldByName(QStringLiteral("NIVEL")).asInteger() < 9
                && calc["CODIGO"].asString().trimmed() == r.codigo) {
                // Kept in a variable outside the block, since the cursor does not stay on this row
                // once the guard ends.
                recno = calc.recNo();
                break;
            }
    }
    QTreeWidgetItem *n = recno ? NodoDeRegistro(recno) : nullptr;
    // A chapter that was not found, or has no node, still leaves the user on its budget.
    if (!n)
        n = NodoPresupuesto(numPre);
    if (n) {
        EstructuraTree->setCurrentItem(n);
        MuestraNodo(n);
    }
}

// Duplicates the budget of the current row within the same works under a name the user types, then
// reloads the tree on the duplicate.
void TFrmPresup::EnlamismaObra1Click()
{
    if (!m_dm)
        return;
    data::Table &presup = *m_dm->Presup;
    if (presup.state() == data::DatasetState::Insert)
        presup.post();
    QString numPre = presup.isEmpty() ? QString() : presup["NUMPRE"].asString();
    // With an empty grid, or a row without a number, the budget the window is showing is used; if
    // that is blank too there is nothing to duplicate.
    if (numPre.trimmed().isEmpty())
        numPre = NumPresup;
    if (numPre.trimmed().isEmpty())
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea duplicar el presupuesto seleccionado ?")))
        return;
    NivelNuevo = 0;
    QString nombre;
    QString nuevo;
    // If no name is given, `nuevo` stays empty and no copy is made. The tree is loaded again all
    // the same and its first top node is selected.
    if (PideTexto(QStringLiteral("Entrada de Datos..."), QStringLiteral("Nombre del Presupuesto :"), nombre)) {
        HourglassGuard wait;
        std::unique_ptr<data::Progress> progress = data::prompt().beginProgress(QStringLiteral("Copiando Presupuesto"), 0);
        data::TagGuard<data::Dataset> bulk(presup, 1);
        nuevo = works::DuplicaPresupuesto(*m_dm, numPre, nombre, progress.get());
    }
    CargarArbol();
    QTreeWidgetItem *n = nuevo.isEmpty() ? nullptr : NodoPresupuesto(nuevo);
    if (!n && EstructuraTree->topLevelItemCount() > 0)
        n = EstructuraTree->topLevelItem(0);
    if (n) {
        EstructuraTree->setCurrentItem(n);
        MuestraNodo(n);
    }
    EstructuraTree->setFocus();
}

// Copies one or all budgets of another works into this one. Every question and check comes before
// the first write, so a return up to that point leaves this works' budgets as they were.
void TFrmPresup::CopiarPresupClick()
{
    if (!m_dm || !DMGeneral)
        return;
    TDMGeneral &dm = *DMGeneral;
    if (dm.Obras->isEmpty()) {
        data::prompt().message(data::MessageKind::Error, data::caption::Error, QStringLiteral("El Fichero de Obras está Vacio"),
                               data::Buttons::Ok);
        return;
    }
    const QString propia = NumeroObraDbLbl ? NumeroObraDbLbl->text().trimmed() : QString();
    QString codigo;
    {
        // The search window chooses by moving the cursor of Obras. The code is therefore read
        // inside this block, before the guard gives the table its earlier position back.
        data::CursorGuard keep(*dm.Obras);
        TFrmBuscaObras f(dm, this);
        f.SoloSeleccion = true;
        f.setWindowTitle(QStringLiteral("Copiar Presupuesto desde otra Obra..."));
        if (EjecutaBuscaObras(f) != QDialog::Accepted || dm.Obras->isEmpty())
            return;
        codigo = (*dm.Obras)["NUMP"].asString().trimmed();
    }
    if (codigo.isEmpty())
        return;
    QString ubicacion;
    {
        // UBICACION serves only the error message below; the folder itself is worked out from the
        // code.
        data::CursorGuard keep(*dm.ObrasAux);
        dm.ObrasAux->cancelRange();
        dm.ObrasAux->setFiltered(false);
        if (dm.ObrasAux->locate(QStringLiteral("NUMP"), {codigo}))
            ubicacion = (*dm.ObrasAux)["UBICACION"].asString().trimmed();
    }
    const QString carpeta = works::CarpetaDeCodigoObra(dm, codigo);
    if (carpeta.isEmpty() || !QDir(carpeta).exists()) {
        data::prompt().message(data::MessageKind::Error, data::caption::Error,
                               QStringLiteral("El directorio ") + ubicacion + QStringLiteral(" NO Existe"), data::Buttons::Ok);
        return;
    }
    // The works in use is refused by code and also by folder. Canonical paths resolve links and
    // relative parts, so two codes that lead to the same directory are caught as well.
    if (codigo == propia || QDir(carpeta).canonicalPath() == QDir(m_dm->DBObra->folder()).canonicalPath()) {
        data::prompt().error(QStringLiteral("Seleccione una obra distinta de la obra en curso"));
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea copiar los presupuestos de la obra seleccionada a la \r\nobra en curso ?")))
        return;

    const auto presupuestos = works::PresupuestosDeCarpeta(carpeta);
    if (presupuestos.empty()) {
        data::prompt().inform(QStringLiteral("La obra seleccionada no tiene presupuestos"));
        return;
    }
    // An empty `uno` asks for all the budgets. A works with a single budget skips the question,
    // and so does the answer Ok.
    QString uno;
    if (presupuestos.size() > 1 &&
        data::prompt().ask(QStringLiteral("¿ Desea copar todos los presupuestos o seleccionar uno \r\nconcreto para copiar "
                                          "?\r\n[Ok = Todos] [Cancelar = Seleccionar Presupuesto]"),
                           data::Buttons::OkCancel, data::caption::Confirmacion) != data::Answer::Ok) {
        // The choice is made from a table in memory filled with the names and trimmed numbers, so
        // the other works' own tables are not the ones being browsed.
        data::MemTable lista(QStringLiteral("LocPresupMem"));
        lista.addField(QStringLiteral("DENOMPRE"), xbase::FieldType::Character, 120);
        lista.addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
        lista.createTable();
        lista.open();
        for (const auto &[n, nombre] : presupuestos) {
            lista.append();
            lista.fieldByName(QStringLiteral("DENOMPRE")).setAsString(nombre);
            lista.fieldByName(QStringLiteral("NUMPRE")).setAsString(n.trimmed());
            lista.post();
        }
        lista.first();
        lista.fieldByName(QStringLiteral("DENOMPRE")).setDisplayLabel(QStringLiteral("DENOMINACION"));
        lista.fieldByName(QStringLiteral("NUMPRE")).setDisplayLabel(QStringLiteral("N.PRY"));
        // EligePresupuesto, when set, answers in place of the search dialog. An invalid or blank
        // answer cancels the whole copy rather than falling back to all of them.
        const QVariant elegido = EligePresupuesto
                                     ? EligePresupuesto(lista)
                                     : BuscaCodigo(this, QStringLiteral("Búsqueda de Proyecto"), lista,
                                                   GridColumns({{"DENOMPRE", 40, "DENOMINACION"}, {"NUMPRE", 4, "N.PRY"}}),
                                                   QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"));
        if (!elegido.isValid() || elegido.toString().trimmed().isEmpty())
            return;
        uno = elegido.toString().trimmed();
    }

    if (m_dm->Presup->editing())
        m_dm->Presup->post();
    NivelNuevo = -1;
    m_dm->NivelNuevo = -1;
    QStringList nuevos;
    {
        // Both levels, the window's and the data module's, are -1 only during the copy. The
        // destructor sets them to 0 on success and on an exception alike, and before CargarArbol()
        // runs.
        struct Restaura {
            TFrmPresup *w;
            ~Restaura()
            {
                w->NivelNuevo = 0;
                if (w->m_dm)
                    w->m_dm->NivelNuevo = 0;
            }
        } restaura{this};
        HourglassGuard wait;
        std::unique_ptr<data::Progress> progress = data::prompt().beginProgress(QStringLiteral("Copiando Presupuesto"), 0);
        if (progress)
            progress->setText(QStringLiteral("Preparando Presupuestos..."));
        nuevos = works::CopiaPresupuestosDeObra(*m_dm, carpeta, uno, progress.get());
    }
    CargarArbol();
    // Of several copied budgets the first is selected; if none was copied, or it has no node, the
    // tree's first top node is.
    QTreeWidgetItem *n = nuevos.isEmpty() ? nullptr : NodoPresupuesto(nuevos.front());
    if (!n && EstructuraTree->topLevelItemCount() > 0)
        n = EstructuraTree->topLevelItem(0);
    if (n) {
        EstructuraTree->setCurrentItem(n);
        MuestraNodo(n);
    }
    EstructuraTree->setFocus();
}
