/*
 * Takes a print from a row of the report catalogue to the preview or the printer. The lookup
 * functions read the catalogue and turn a row into a template path inside the reports folder. The
 * Ejecuta functions all go through ejecutaFila, which checks the print right, loads the template,
 * runs a callback that fills the TDMInformes module with rows, and binds those tables to the
 * report. The order matters: variables are asked for before empty ones become 0, and datasets are
 * made only once the module holds the new rows. DisenaInforme opens the designer on tables without
 * rows.
 */
#include "reports/ui/ReportLauncher.h"

#include "core/Company.h"
#include "core/PimbrelText.h"
#include "core/PimbrelError.h"
#include "core/SendWorks.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "core/ui/TFrmMain.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "reports/AccountReportRows.h"
#include "reports/OfferReportRows.h"
#include "reports/PersonnelReportRows.h"
#include "reports/WarehouseDocumentRows.h"
#include "reports/TDMInformes.h"
#include "reports/WorkReportRows.h"
#include "reports/WorksReportRows.h"
#include "reports/ui/ReportTableDataset.h"
#include "reports/ui/TFrmParamImp.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "reports/ui/TFrmVariables.h"
#include "widgets/MessageBox.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>

namespace reports {

// When set, these three take the place of the preview, the printer and the budget options dialog.
// MuestraInforme hands the first two a report that is already prepared; EjecutaInforme hands the
// third a filled dialog and treats false as a cancel.
std::function<void(report::Report &)> VistaPreviaHook;
std::function<void(report::Report &)> ImpresoraHook;
std::function<bool(TFrmParamImp &)> ParametrosHook;

namespace {

const QString kSinObra = QStringLiteral("No se ha seleccionado ninguna obra. Impresión Imposible");

// Shows the wait cursor for as long as the object lives. Qt stacks override cursors, so each one
// set must be restored once; the destructor does that on early returns and exceptions too.
struct Hourglass {
    Hourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QGuiApplication::restoreOverrideCursor(); }
};

// The company whose catalogue rows apply: none (every row) with a single company.
QString empresaActual()
{
    // A missing, closed or empty company table gives the same empty answer as a single company,
    // and the catalogue functions take that as no filter. With two or more records it is the
    // NUMERO of the current one.
    TDMGeneral *dm = DMGeneral;
    if (!dm || !dm->Configuracion || !dm->Configuracion->active() || dm->Configuracion->isEmpty() ||
        dm->Configuracion->recordCount() <= 1)
        return {};
    return dm->Configuracion->fieldByName(QStringLiteral("NUMERO")).asString().trimmed();
}

// The budget a works module prints when no budget window says otherwise.
QString presupuestoDe(TDMObra *dm)
{
    if (!dm)
        return {};
    // A PresupActual of blanks counts as unset. Next comes the budget on the current row of the
    // works card, and "0001" when the card is closed or empty.
    if (!dm->PresupActual.trimmed().isEmpty())
        return dm->PresupActual.trimmed();
    if (dm->FitObra && dm->FitObra->active() && !dm->FitObra->isEmpty())
        return dm->FitObra->fieldByName(QStringLiteral("NUMERO")).asString().trimmed();
    return QStringLiteral("0001");
}

// Every variable left empty prints as "0".
void variablesVaciasACero(report::Report &rep)
{
    // ejecutaFila calls this after the preparation callback, because pideVariables asks the user
    // only while all the variables are empty; zeros written earlier would suppress the question.
    // The Text kind makes the value print as it stands.
    for (report::Variable &v : rep.reportTemplate().variables)
        if (v.value.trimmed().isEmpty()) {
            v.kind = report::VariableKind::Text;
            v.value = QStringLiteral("0");
        }
}

// The template's variables typed by the user when every one of them is empty. The texts go
// into the report as literal texts, never as expressions. False when the user cancels.
bool pideVariables(report::Report &rep, QWidget *parent)
{
    // A reference into the loaded template, so the assignments at the end change the report
    // itself.
    QList<report::Variable> &vars = rep.reportTemplate().variables;
    if (vars.isEmpty())
        return true;
    // One filled variable is enough to skip the dialog: with values "" and "3" nothing is asked,
    // and the first later prints as "0".
    for (const report::Variable &v : vars)
        if (!v.value.trimmed().isEmpty())
            return true;
    QStringList nombres, valores;
    for (const report::Variable &v : vars) {
        nombres << v.name;
        valores << v.value;
    }
    TFrmVariables dlg(parent);
    dlg.Carga(nombres, valores);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QStringList typed = dlg.Valores();
    // Answers are matched by position, so the dialog must return them in the order given.
    // QStringList::value yields an empty string past the end, which variablesVaciasACero later
    // turns into "0".
    for (int i = 0; i < vars.size(); ++i) {
        vars[i].kind = report::VariableKind::Text;
        vars[i].value = typed.value(i);
    }
    return true;
}

// The whole-number value of the template's "NIVEL" variable, or nullopt with `error` set.
std::optional<int> nivelDeInforme(const report::Report &rep, QString &error)
{
    const int i = rep.findVariable(QStringLiteral("NIVEL"));
    // A template that does not declare NIVEL gets level 8.
    if (i < 0)
        return 8;
    QString v = rep.reportTemplate().variables[i].value.trimmed();
    // A quoted text literal is accepted as well as a bare number: "' 3 '" loses its quotes, is
    // trimmed to "3" and gives 3. The length test keeps a lone quote from counting as both ends.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
        v = v.mid(1, v.size() - 2).trimmed();
    if (!core::IsInteger(v)) {
        error = QStringLiteral("El valor de la variable NIVEL del informe no es un número entero : ") + v;
        return std::nullopt;
    }
    return v.toInt();
}

} // namespace

// The hooks are tried first. ImpresoraHook serves only Imprimir, while VistaPreviaHook takes
// whatever remains, including a print when no ImpresoraHook is set. In those branches a failed
// prepare leaves as a ReportError for the caller to show; the printer branch shows its own errors
// and returns normally.
void MuestraInforme(report::Report &rep, AccionInforme accion, QWidget *parent)
{
    if (accion == AccionInforme::Imprimir && ImpresoraHook) {
        if (!rep.prepare())
            throw report::ReportError(rep.errorText());
        ImpresoraHook(rep);
        return;
    }
    if (VistaPreviaHook) {
        if (!rep.prepare())
            throw report::ReportError(rep.errorText());
        VistaPreviaHook(rep);
        return;
    }
    if (accion == AccionInforme::VistaPrevia) {
        rep.showPreview(parent);
        return;
    }
    QPrinter printer;
    QPrintDialog dlg(&printer, parent);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // A chosen range of pages 2 to 4 gives first 2 and last 4. Otherwise the pair is 1 and 0, the
    // 0 meaning that no last page was chosen.
    const int first = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 1;
    const int last = printer.printRange() == QPrinter::PageRange ? printer.toPage() : 0;
    try {
        rep.prepareAndPrint(printer, first, last, printer.collateCopies(), printer.copyCount());
    } catch (const report::ReportError &e) {
        MessageBox::Error(e.message());
    }
}

namespace {

void muestra(report::Report &rep, AccionInforme accion, QWidget *parent)
{
    MuestraInforme(rep, accion, parent);
}

} // namespace

QList<FilaCatalogo> FilasCatalogo(int tipo)
{
    return FilasCatalogo(tipo, empresaActual());
}

// Returns the rows of one type in catalogue order, or nothing without the general module. The
// company asked for counts only when there are several; with a single one it is ignored and rows
// of any company pass.
QList<FilaCatalogo> FilasCatalogo(int tipo, const QString &empresaPedida)
{
    QList<FilaCatalogo> out;
    TDMGeneral *dm = DMGeneral;
    if (!dm)
        return out;
    // With a single company every row serves it.
    const QString empresa = empresaActual().isEmpty() ? QString() : empresaPedida.trimmed();
    data::RowAccess rows(dm->BravonettaGeneral->openStore(QStringLiteral("INFCONTROL.dbf")), QStringLiteral("InfControl"));
    const int cTipo = rows.index("TIPO"), cNombre = rows.index("NOMBRE"), cInforme = rows.index("INFORME"),
              cEmp = rows.index("NUMEMP");
    const uint32_t count = rows.count();
    // Records are numbered from 1, so the loop includes `count`. A record that cannot be read is
    // skipped, and the record number of each accepted row is kept in `registro`.
    for (uint32_t r = 1; r <= count; ++r) {
        if (!rows.read(r) || rows.value(cTipo).toInt() != tipo)
            continue;
        FilaCatalogo f;
        f.numEmp = rows.text(cEmp).trimmed();
        // A row with no company number passes for everyone. Asking for "2" keeps rows marked "2"
        // and unmarked ones and drops those marked "3".
        if (!empresa.isEmpty() && !f.numEmp.isEmpty() && f.numEmp != empresa)
            continue;
        f.nombre = rows.text(cNombre).trimmed();
        f.informe = rows.text(cInforme).trimmed();
        f.tipo = tipo;
        f.registro = r;
        out.append(f);
    }
    return out;
}

std::optional<FilaCatalogo> BuscaInforme(const QString &nombre, int tipo)
{
    // The '&' that marks a menu shortcut is removed from both sides before comparing, so
    // "&Listado" finds "Listado". Case still counts.
    const QString wanted = QString(nombre).remove(QLatin1Char('&')).trimmed();
    const QString empresa = empresaActual();
    std::optional<FilaCatalogo> sinEmpresa;
    for (const FilaCatalogo &f : FilasCatalogo(tipo)) {
        if (QString(f.nombre).remove(QLatin1Char('&')).trimmed() != wanted)
            continue;
        // The company's own row first; a row of no company serves every company.
        if (f.numEmp == empresa)
            return f;
        // Only the first candidate is kept, so later duplicates change nothing. For company "2",
        // an unmarked row followed by one marked "2" first fills this and then loses to the exact
        // match.
        if (!sinEmpresa)
            sinEmpresa = f;
    }
    return sinEmpresa;
}

// Resolves the row's file name against the reports folder, accepting backslashes as separators on
// any platform. QDir::filePath returns an absolute name unchanged, so such a name passes only if
// it already points inside the folder. Throws core::Refusal otherwise.
QString FicheroInforme(const FilaCatalogo &fila)
{
    const QString carpeta = DMGeneral ? DMGeneral->CarpetaInformes : QString();
    QString informe = fila.informe;
    informe.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fichero = QDir(carpeta).filePath(informe);
    // The catalogue is data anyone may change: a name that climbs out of the folder or is a
    // path of its own would read, or make, a file elsewhere.
    if (!DentroDeCarpetaInformes(fichero))
        throw core::Refusal(QStringLiteral("El informe \"%1\" no está en la carpeta de informes %2")
                                .arg(fila.informe.trimmed(), QDir::toNativeSeparators(carpeta)));
    return fichero;
}

bool DentroDeCarpetaInformes(const QString &fichero)
{
    const QString carpeta = DMGeneral ? DMGeneral->CarpetaInformes : QString();
    // Both paths are made absolute and cleaned as text, so the file need not exist yet, which
    // DisenaInforme relies on for a new template. With base /datos/informes,
    // /datos/informes/../x.frf becomes /datos/x.frf and is rejected; the slash added to the base
    // also rejects /datos/informes2/x.frf.
    const QString base = QDir::cleanPath(QDir(carpeta).absolutePath());
    const QString ruta = QDir::cleanPath(QDir(carpeta).absoluteFilePath(fichero));
    return ruta.startsWith(base + QLatin1Char('/')) && ruta.size() > base.size() + 1;
}

// Decides which works and budget a print is about. `obra` stays null when no window offers one,
// and callers must check for that.
ObraImpresion BuscaObraImpresion()
{
    ObraImpresion out;
    TDMObra *navegador = nullptr;
    if (FrmMain && FrmMain->MdiArea) {
        QMdiSubWindow *active = FrmMain->MdiArea->activeSubWindow();
        QWidget *w = active ? active->widget() : nullptr;
        for (QMdiSubWindow *sub : FrmMain->MdiArea->subWindowList()) {
            auto *nav = qobject_cast<TFrmDatos *>(sub->widget());
            // The works window counts when it is the active window itself or when it owns it, so a
            // print asked from one of its child windows still finds its works.
            if (nav && w && (nav == w || nav->Posee(w)))
                navegador = nav->DMObra();
        }
    }
    // The budget window wins unless the active window belongs to another works, in which case its
    // budget would be the wrong one. Only this branch brings a budget number of its own; the
    // others get theirs from presupuestoDe below.
    if (FrmPresup && FrmPresup->DMObra() && (!navegador || FrmPresup->DMObra() == navegador)) {
        out.obra = FrmPresup->DMObra();
        out.numPresup = FrmPresup->NumPresup.trimmed();
        out.presupFicha = FrmPresup->CodigoNodo.trimmed();
    } else if (navegador) {
        out.obra = navegador;
    } else if (FrmDatos && FrmDatos->DMObra()) {
        out.obra = FrmDatos->DMObra();
    }
    if (out.obra && out.numPresup.isEmpty())
        out.numPresup = presupuestoDe(out.obra);
    // Without a separate card number, the card is that of the budget being printed.
    if (out.presupFicha.isEmpty())
        out.presupFicha = out.numPresup;
    return out;
}

bool PuedeImprimirInformes()
{
    // With no general module or users module there is nothing to consult and the answer is yes.
    // Windows can use this to enable their buttons; ejecutaFila asks again at the moment of
    // printing.
    return !DMGeneral || !DMGeneral->Usuarios || core::PuedeImprimir(*DMGeneral->Usuarios);
}

OpcionesElegidas LeeOpcionesPresupuesto(const TFrmParamImp &dialogo)
{
    OpcionesElegidas out;
    // A dialog without the budget frame gives the default options.
    const TImpPresupFrame *f = dialogo.FramePresupuesto();
    if (!f)
        return out;
    OpcionesPresupuesto &op = out.presupuesto;
    op.precios = f->ImprimirPrecios->isChecked();
    op.medicion = f->ImprimirMedicion->isChecked();
    op.manoObra = f->MObraChk->isChecked();
    op.materiales = f->MatChk->isChecked();
    op.maquinaria = f->MaqChk->isChecked();
    op.industriales = f->IndChk->isChecked();
    op.capInicial = f->CapInicialEdt->text().trimmed();
    op.capFinal = f->CapFinalEdt->text().trimmed();
    op.descripcion = false;
    out.guardarFecha = f->FechaPresChk->isChecked();
    // The date editor's minimum stands for no date: only a later one is copied, and otherwise the
    // field keeps its initial value. Whether to store it is a separate choice, held in
    // guardarFecha.
    const QDate d = f->FechaPresentacionEdt->date();
    if (d > f->FechaPresentacionEdt->minimumDate())
        out.fechaPresentacion = d;
    return out;
}

namespace {
// What every print of a catalogue row does around its own data: the print right (asked on
// every path, a disabled button is not the only guard), the reports module (made for this print
// when nobody else holds it), the template loaded and titled; then `prepara` fills the module's
// report rows (false: stop, the user was told or cancelled) and the report is shown or printed.
bool ejecutaFila(const FilaCatalogo &fila, AccionInforme accion, QWidget *parent,
                 const std::function<bool(TDMGeneral &, TDMInformes &, report::Report &)> &prepara)
{
    TDMGeneral *dm = DMGeneral;
    if (!dm)
        return false;
    try {
        // Refusal arrives as an AbortError, which ends the print here without a further message.
        if (dm->Usuarios)
            core::CompruebaPermisoImprimir(*dm->Usuarios);
    } catch (const data::AbortError &) {
        return false;
    }
    if (fila.informe.isEmpty())
        return false;
    try {
        // The constructor is relied on to register the new module in DMInformes, which is read
        // just below. Being declared before the report and the datasets, the module is destroyed
        // after them; they read its tables until the end.
        std::unique_ptr<TDMInformes> propio;
        if (!DMInformes)
            propio = std::make_unique<TDMInformes>(*dm);
        TDMInformes &inf = *DMInformes;
        report::Report rep;
        {
            Hourglass wait;
            rep.loadFromFile(FicheroInforme(fila));
        }
        rep.setTitle(fila.nombre);
        // The callback runs with the template already loaded, so it can look at the bands and
        // variables to decide what to compute.
        if (!prepara(*dm, inf, rep))
            return false;
        variablesVaciasACero(rep);
        // Made after the callback, which replaces inf.Informe as a whole. The report receives bare
        // pointers to these local datasets, so whatever `muestra` does with them must be finished
        // when it returns.
        ReportTableDatasets datasets(inf.Informe.tablas);
        for (auto &ds : datasets.datasets())
            rep.addDataset(ds.get());
        muestra(rep, accion, parent);
        // True says the report was handed over, not that paper came out: cancelling the printer
        // dialog also ends here.
        return true;
    } catch (const report::ReportError &e) {
        MessageBox::Error(e.message());
    } catch (const data::AbortError &) {
    } catch (const std::exception &e) {
        MessageBox::Error(QString::fromUtf8(e.what()));
    }
    return false;
}
} // namespace

bool EjecutaInformeListado(const FilaCatalogo &fila, AccionInforme accion, QWidget *parent,
                           const std::function<bool(TDMGeneral &, TDMInformes &, report::Report &)> &prepara)
{
    // Leaves out the type check of EjecutaInforme, so the caller answers for filling inf.Informe
    // with the tables its template walks.
    return ejecutaFila(fila, accion, parent, prepara);
}

// Names are returned in upper case, so callers must test against upper-case literals: a band on
// "FrCompataviva" is found as "FRCOMPATAVIVA". Only data bands count; a dataset mentioned just in
// a cell or a group condition is not included.
QSet<QString> ConjuntosDeInforme(const report::Report &rep)
{
    QSet<QString> out;
    for (const report::Band &b : rep.reportTemplate().bands)
        if (b.type == report::BandType::Data && !b.dataset.trimmed().isEmpty())
            out.insert(b.dataset.trimmed().toUpper());
    return out;
}

VistaContactos VistaDe(const data::Dataset &contactos)
{
    // Copies the settings that define what the dataset shows, not its rows, so that the report's
    // own reading can repeat the same order, range and filter. The filter text is taken only while
    // filtering is switched on.
    VistaContactos v;
    v.indice = contactos.indexName();
    v.campos = contactos.indexFieldNames();
    if (contactos.hasRange()) {
        v.rango = true;
        v.desde = contactos.rangeLow();
        v.hasta = contactos.rangeHigh();
    }
    if (contactos.filtered())
        v.filtro = contactos.filter();
    return v;
}

bool PreparaListadoContactos(TDMGeneral &g, TDMInformes &inf, report::Report &rep, const OpcionesSaldos &seleccion,
                             const VistaContactos &vista, const std::function<void(const QString &, int, int)> &paso)
{
    // The template decides the work: without a band on the balances or the extracts, the ledger is
    // not read at all. An account type other than "C" is treated as suppliers.
    const QSet<QString> usa = ConjuntosDeInforme(rep);
    const bool clientes = seleccion.tipCuen.trimmed() == QLatin1String("C");
    const QString nombreContactos = clientes ? QStringLiteral("frClientes") : QStringLiteral("frProveedores");
    InformePresupuesto rows = PreparaInformeContactos(*g.BravonettaGeneral, seleccion.tipCuen, vista);
    const ReportTable &contactos = rows.tabla(nombreContactos);
    // An empty contact list matters only when the template walks it. A template of balances alone
    // is judged by frListaSaldos further down.
    bool vacio = usa.contains(nombreContactos.toUpper()) && contactos.rowCount() == 0;
    if (usa.contains(QStringLiteral("FRLISTASALDOS")) || usa.contains(QStringLiteral("FRSALDOS"))) {
        inf.FechaDesde = seleccion.desde;
        // The extracts have no end: the balances reach the last entry.
        inf.FechaHasta = kSinFechaFinal;
        QSet<QString> codigos;
        // These codes tie the balances to the view: the selection may cover more accounts than the
        // window shows, and those whose trimmed code is not among them are dropped below, before
        // their extracts are built.
        for (int r = 0; r < contactos.rowCount(); ++r)
            codigos.insert(contactos.value(r, QStringLiteral("CODI")).toString().trimmed());
        // The ledger read once, for the balances and the extracts.
        const std::shared_ptr<const ApuntesCuentas> apuntes = LeeApuntesCuentas(*g.BravonettaGeneral, seleccion);
        std::vector<SaldoCuenta> saldos = CalculaSaldosCuentas(*g.BravonettaGeneral, seleccion, paso, apuntes.get());
        std::erase_if(saldos, [&](const SaldoCuenta &s) { return !codigos.contains(s.codi.trimmed()); });
        InformePresupuesto extractos = PreparaInformeSaldos(*g.BravonettaGeneral, seleccion, saldos, apuntes.get());
        vacio = vacio || extractos.tabla(QStringLiteral("frListaSaldos")).rowCount() == 0;
        for (auto &[nombre, tabla] : extractos.tablas)
            rows.tablas[nombre] = std::move(tabla);
    }
    // Returns before inf.Informe is touched, so an empty selection leaves the module's earlier
    // rows in place.
    if (vacio) {
        data::prompt().warn(QStringLiteral("No hay ningún valor que cumpla las condiciones"), data::caption::ErrorDatos);
        return false;
    }
    ReportTable emp = TablaEmpresa(inf.Empresa());
    // std::move is only a cast here, so the name is read before the assignment takes the table's
    // contents.
    rows.tablas[emp.name()] = std::move(emp);
    inf.Informe = std::move(rows);
    return true;
}

// An empty answer means that EjecutaInforme can prepare the type; otherwise the text tells the
// user where to print it. A type added to the empty cases also needs its own branch in
// EjecutaInforme, or it ends in the one that prepares concepts.
QString MotivoNoPreparable(int tipo)
{
    switch (tipo) {
    case 0:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 27:
    case 29:
        return {};
    case 1:
        return QStringLiteral("Las certificaciones se imprimen desde la ventana de Certificaciones de la obra, donde se "
                              "elige la certificación y lo que se imprime.");
    case 2:
    case 3:
    case 21:
    case 25:
        return QStringLiteral("Las facturas se imprimen desde la lista de facturas de la ficha del cliente, o al emitirlas.");
    case 18:
        return QStringLiteral("Los documentos de almacén se imprimen desde la ventana de Movimientos de Almacén, sobre el "
                              "documento que se muestra.");
    default:
        break;
    }
    // The number serves as the name when the type is not in the list of report types, so the
    // message always names something.
    QString nombre = QString::number(tipo);
    for (const core::ReportType &t : core::ReportTypes())
        if (t.code == tipo)
            nombre = t.caption;
    return QStringLiteral("Este programa todavía no prepara los informes de tipo \"%1\".").arg(nombre);
}

namespace {

// The rows of a report of a type no window or frame selects for (comparisons, free listings).
// As any plain print it offers what the program makes without asking, of which the template's
// bands take what they walk: the works register as the works search shows it, the suppliers and
// clients of the general module's views, and, with a works in use, its card, its budget and the
// offers made for it (of every works without one).
InformePresupuesto preparaInformeLibre(TDMGeneral &dm, TDMInformes &inf, const report::Report &rep, const FilaCatalogo &fila,
                                       const ObraImpresion &obra, data::Connection *conexion)
{
    const QSet<QString> usa = ConjuntosDeInforme(rep);
    data::Connection &general = *dm.BravonettaGeneral;
    const QVariantHash empresa = inf.Empresa();
    InformePresupuesto out;
    QString nobra;
    if (conexion) {
        // The budget is computed only for a template that walks some of its rows.
        data::Connection vacia;
        // Preparing on an unopened connection yields the budget's tables without rows, enough to
        // compare their names with the template's bands. Taking the names from there means that no
        // second list has to be kept up to date.
        bool presupuesto = false;
        for (const auto &[nombre, tabla] : PreparaInformePresupuesto(vacia, {}).tablas)
            presupuesto = presupuesto || usa.contains(nombre.toUpper());
        if (presupuesto) {
            OpcionesPresupuesto o;
            o.numPre = obra.numPresup;
            o.presupFicha = obra.presupFicha;
            o.decimalesEmpresa = inf.DecimalesEmpresa();
            o.empresa = empresa;
            out = PreparaInformePresupuesto(*conexion, o);
        } else {
            out = PreparaInformeFichaObra(*conexion, obra.numPresup, empresa);
        }
        // The works number has to be known before the offers are requested, since it is what
        // selects them.
        const ReportTable &ficha = out.tabla(QStringLiteral("FrObras"));
        if (ficha.rowCount() > 0)
            nobra = ficha.value(0, QStringLiteral("NUMP")).toString().trimmed();
    } else {
        out = PreparaInformeConceptos(*dm.TempConnection, QString(), empresa);
    }
    // A table already present under the same name is replaced, so of two sources the later one
    // prevails.
    auto anade = [&](InformePresupuesto &&mas) {
        for (auto &[nombre, tabla] : mas.tablas)
            out.tablas[nombre] = std::move(tabla);
    };
    if (usa.contains(QStringLiteral("FRLISTAOBRAS")))
        anade(PreparaListaObras(general, dm.CarpetaObras, dm.Obras && dm.Obras->active() ? VistaDe(*dm.Obras) : VistaContactos{}));
    // Both view pointers are cast to the common base because the elements of a braced list must
    // share one type. A view that is missing or closed falls back to an empty VistaContactos.
    for (const auto &[tipCuen, conjunto, vista] :
         {std::tuple{"P", "FRPROVEEDORES", static_cast<data::Dataset *>(dm.Proveedores)},
          std::tuple{"C", "FRCLIENTES", static_cast<data::Dataset *>(dm.Clientes)}})
        if (usa.contains(QLatin1String(conjunto)))
            anade(PreparaInformeContactos(general, QLatin1String(tipCuen),
                                          vista && vista->active() ? VistaDe(*vista) : VistaContactos{}));
    if (usa.contains(QStringLiteral("FROFERTAS")) || usa.contains(QStringLiteral("FRCOMPATAVIVA")))
        anade(PreparaInformeOfertas(general, nobra));
    // Nothing selects for these reports: a template's title from the header row is the report's
    // own name.
    ReportTable cab(QStringLiteral("Cabecera"), CamposCabecera());
    // The name reaches the page through templates such as comparativaOfertas, whose title is
    // [Cabecera.COL1]. Added after the other sources, this table replaces any Cabecera they
    // brought.
    cab.set(cab.addRow(), QStringLiteral("COL1"), fila.nombre);
    out.tablas[cab.name()] = std::move(cab);
    ReportTable emp = TablaEmpresa(empresa);
    out.tablas[emp.name()] = std::move(emp);
    return out;
}

} // namespace

bool EjecutaInforme(const FilaCatalogo &fila, int tag, AccionInforme accion, QWidget *parent,
                    const OpcionesElegidas *elegidas, const ObraImpresion *obraDada)
{
    // Only what can be prepared here goes to the engine: another type's template would find
    // none of its data.
    if (const QString motivo = MotivoNoPreparable(fila.tipo); !motivo.isEmpty()) {
        MessageBox::Warning(motivo);
        return false;
    }
    return ejecutaFila(fila, accion, parent, [&](TDMGeneral &g, TDMInformes &inf, report::Report &rep) {
        TDMGeneral *dm = &g;
        // The budget options are asked for budgets alone, whatever path the row came from.
        const bool presupuesto = fila.tipo == 0;
        // Types 0, 9 and 27 read the works' own database and stop with a message without one. For
        // the others, whatever works is found is optional.
        const bool necesitaObra = presupuesto || fila.tipo == 9 || fila.tipo == 27;
        const ObraImpresion obra = obraDada ? *obraDada : BuscaObraImpresion();
        // A caller may supply an open works module or just a connection with its folder; the
        // module takes precedence.
        data::Connection *conexion = obra.obra ? obra.obra->DBObra.get() : obra.conexion;
        if (necesitaObra && !conexion) {
            MessageBox::Error(kSinObra, QStringLiteral("Error"));
            return false;
        }
        inf.NumPresup = obra.numPresup;
        inf.PresupFicha = obra.presupFicha;
        inf.CarpetaObra = obra.obra ? obra.obra->objectName() : obra.carpeta;
        // The works card's rows: the open module's cursor, or one of our own on the folder.
        std::unique_ptr<data::Table> fichaPropia;
        data::Table *ficha = obra.obra ? obra.obra->FitObra : nullptr;
        if (!ficha && conexion && presupuesto) {
            fichaPropia = std::make_unique<data::Table>(*conexion, QStringLiteral("FITPRE.DBF"));
            fichaPropia->open();
            ficha = fichaPropia.get();
        }
        const QVariantHash empresa = inf.Empresa();

        if (presupuesto) {
            // Options passed in by the caller skip the dialog altogether; otherwise the user is
            // asked and a cancel stops the print.
            OpcionesElegidas op;
            if (elegidas) {
                op = *elegidas;
            } else {
                TFrmParamImp dlg(parent);
                dlg.Tag = 0;
                QDate fecha;
                if (ficha && ficha->active() && ficha->locate(QStringLiteral("NUMERO"), {obra.numPresup}))
                    fecha = ficha->fieldByName(QStringLiteral("DATAENT")).asDate();
                // Proposes the date stored for this budget, or today when the card is closed, has
                // no such budget or holds no valid date.
                dlg.FechaPresentacion = fecha.isValid() ? fecha : QDate::currentDate();
                dlg.FormActivate();
                if (TImpPresupFrame *f = dlg.FramePresupuesto()) {
                    f->SetNombreInforme(fila.nombre);
                    const QString fichero = FicheroInforme(fila);
                    // The dialog is captured by reference as parent for the designer, which is
                    // sound because the action belongs to its frame. The path is copied, since it
                    // is a local of this block.
                    f->DisenaInforme = [fichero, &dlg] { DisenaInforme(fichero, &dlg); };
                }
                const bool ok = ParametrosHook ? ParametrosHook(dlg) : dlg.exec() == QDialog::Accepted;
                if (!ok)
                    return false;
                op = LeeOpcionesPresupuesto(dlg);
            }
            // The presentation date is stored only when the user asks for it.
            if (op.guardarFecha && op.fechaPresentacion.isValid() && ficha &&
                ficha->locate(QStringLiteral("NUMERO"), {obra.numPresup})) {
                // The locate in the condition has just placed the cursor on this budget's row;
                // without it the edit would change whichever budget was current.
                ficha->edit();
                ficha->fieldByName(QStringLiteral("DATAENT")).setAsDateTime(op.fechaPresentacion);
                ficha->post();
            }
            QString error;
            const std::optional<int> nivel = nivelDeInforme(rep, error);
            if (!nivel) {
                MessageBox::Error(error, QStringLiteral("Error"));
                return false;
            }
            OpcionesPresupuesto &o = op.presupuesto;
            // These values come from the works and the template, so they are set here over
            // anything the options held, whether those came from the dialog or from the caller.
            o.numPre = obra.numPresup;
            o.presupFicha = obra.presupFicha;
            o.nivelMaximo = *nivel;
            // The mere presence of RESUMCAP switches the summary on; its value is not looked at.
            o.soloCapitulos = rep.findVariable(QStringLiteral("RESUMCAP")) >= 0;
            o.decimalesEmpresa = inf.DecimalesEmpresa();
            o.empresa = empresa;
            inf.MostrarPrecios = o.precios;
            inf.MostrarDescripcion = o.descripcion;
            {
                Hourglass wait;
                inf.Informe = PreparaInformePresupuesto(*conexion, o);
            }
            ReportTable &obras = inf.Informe.tabla(QStringLiteral("FrObras"));
            // The printed date follows the user's choice and not the stored card: it is the chosen
            // date when it was to be saved, and blank otherwise.
            if (obras.rowCount() > 0)
                obras.set(0, QStringLiteral("DATAENT"), op.guardarFecha && op.fechaPresentacion.isValid()
                                                            ? QVariant(op.fechaPresentacion)
                                                            : QVariant());
        } else {
            // Runs ahead of the hourglass so that the variables dialog does not appear under a
            // wait cursor.
            if (!pideVariables(rep, parent))
                return false;
            Hourglass wait;
            if (fila.tipo == 10 || fila.tipo == 11) {
                // The contacts the general module's view holds (the quick search narrows it),
                // with their whole extracts.
                OpcionesSaldos op;
                op.tipCuen = fila.tipo == 11 ? QStringLiteral("C") : QStringLiteral("P");
                // Contacts whose balance is zero are kept, so the listing matches the window's
                // view.
                op.soloSaldoNoCero = false;
                const data::Dataset *vista = fila.tipo == 11 ? static_cast<data::Dataset *>(dm->Clientes)
                                                             : static_cast<data::Dataset *>(dm->Proveedores);
                // Returned directly because this call fills inf.Informe itself, company table
                // included, and its false means the user has been told that there is nothing to
                // print.
                return PreparaListadoContactos(*dm, inf, rep, op, vista && vista->active() ? VistaDe(*vista) : VistaContactos{});
            }
            if (fila.tipo == 6 || fila.tipo == 8) {
                inf.Informe = preparaInformeLibre(*dm, inf, rep, fila, obra, conexion);
                return true;
            }
            if (fila.tipo == 5 || fila.tipo == 12) {
                inf.Informe = PreparaInformePersonal(*dm->BravonettaGeneral, {});
                ReportTable emp = TablaEmpresa(empresa);
                inf.Informe.tablas[emp.name()] = std::move(emp);
            } else if (fila.tipo == 29)
                inf.Informe = PreparaInformeBasePrecios(*dm->BravonettaGeneral, empresa);
            else if (fila.tipo == 9 && conexion)
                inf.Informe = PreparaInformeFichaObra(*conexion, obra.numPresup, empresa);
            else if (conexion)
                inf.Informe = PreparaInformeConceptos(*conexion, fila.tipo == 27 ? QString() : obra.numPresup, empresa);
            else
                inf.Informe = PreparaInformeConceptos(*dm->TempConnection, QString(), empresa);
        }
        return true;
    });
}

bool EjecutaInformePersonal(const FilaCatalogo &fila, const QString &codigo, AccionInforme accion, QWidget *parent)
{
    // Prepares the rows of the one worker `codigo` selects, where EjecutaInforme uses default
    // options for the same types. The company table is added separately, because the preparation
    // is not given the company's data.
    return ejecutaFila(fila, accion, parent, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        Hourglass wait;
        OpcionesPersonal op;
        op.codigo = codigo;
        inf.Informe = PreparaInformePersonal(*g.BravonettaGeneral, op);
        ReportTable emp = TablaEmpresa(inf.Empresa());
        inf.Informe.tablas[emp.name()] = std::move(emp);
        return true;
    });
}

bool EjecutaInformeDocumentoAlmacen(const FilaCatalogo &fila, int num, AccionInforme accion, QWidget *parent)
{
    return ejecutaFila(fila, accion, parent, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        Hourglass wait;
        OpcionesDocumentoAlmacen op;
        // A warehouse-only workstation prints no cost or sale price.
        op.sinPrecios = FrmMain && FrmMain->SoloAlmacen;
        op.carpetaDatos = g.CarpetaObras;
        inf.Informe = PreparaInformeDocumentoAlmacen(*g.BravonettaGeneral, num, op);
        ReportTable emp = TablaEmpresa(inf.Empresa());
        inf.Informe.tablas[emp.name()] = std::move(emp);
        return true;
    });
}

// A blank `nombre` opens the chooser, where the user also decides between preview and printer. A
// given name is looked up among the reports of type 18 and goes to the preview; if it is not
// found, `pista` is added to the message as a second line.
void ImprimeDocumentoAlmacen(QWidget *parent, int num, const QString &nombre, const QString &pista)
{
    FilaCatalogo fila;
    AccionInforme accion = AccionInforme::VistaPrevia;
    if (nombre.trimmed().isEmpty()) {
        const int r = EligeInforme(parent, 18, fila);
        // The chooser answers 0 when nothing was picked, and `fila` is not used then.
        if (r == 0)
            return;
        accion = r == TFrmSelectInformes::ResultadoImprimir ? AccionInforme::Imprimir : AccionInforme::VistaPrevia;
    } else {
        const QString caption = QString(nombre).remove(QLatin1Char('&')).trimmed();
        const std::optional<FilaCatalogo> encontrada = BuscaInforme(caption, 18);
        if (!encontrada) {
            QApplication::beep();
            MessageBox::Error(QStringLiteral("No Existe el Informe : ") + caption + QStringLiteral("\r\n") + pista);
            return;
        }
        fila = *encontrada;
    }
    EjecutaInformeDocumentoAlmacen(fila, num, accion, parent);
}

// Works like the warehouse print without a name: the chooser supplies both the report and the
// action, and 0 ends it. `tipo` selects the reports offered, and `codigo` the worker.
void ImprimePersonal(QWidget *parent, int tipo, const QString &codigo)
{
    FilaCatalogo fila;
    const int r = EligeInforme(parent, tipo, fila);
    if (r == 0)
        return;
    EjecutaInformePersonal(fila, codigo,
                           r == TFrmSelectInformes::ResultadoImprimir ? AccionInforme::Imprimir : AccionInforme::VistaPrevia,
                           parent);
}

void AcImprimirInformeExecute(const QString &nombre, int tipo, int tag)
{
    // Menu captions carry '&' marks; they are removed here as well so that the error message shows
    // a clean name. A report started this way opens in the preview.
    const QString caption = QString(nombre).remove(QLatin1Char('&'));
    const std::optional<FilaCatalogo> fila = BuscaInforme(caption, tipo);
    if (!fila) {
        MessageBox::Error(QStringLiteral("No Existe el Informe : ") + caption);
        return;
    }
    EjecutaInforme(*fila, tag, AccionInforme::VistaPrevia, FrmMain);
}

bool DisenaInforme(const QString &fichero, QWidget *parent)
{
    // Designing requires the print right, and a warehouse-only workstation is refused whatever its
    // user's rights.
    if ((FrmMain && FrmMain->SoloAlmacen) || !PuedeImprimirInformes()) {
        MessageBox::Error(QStringLiteral("No tiene Permisos para diseñar informes."));
        return false;
    }
    if (!DentroDeCarpetaInformes(fichero)) {
        MessageBox::Error(QStringLiteral("El informe \"%1\" no está en la carpeta de informes %2")
                              .arg(QDir::toNativeSeparators(fichero),
                                   QDir::toNativeSeparators(DMGeneral ? DMGeneral->CarpetaInformes : QString())));
        return false;
    }
    try {
        report::Report rep;
        // A template that does not exist yet is written as an empty report and read back, so the
        // designer works on a real file in either case.
        if (QFileInfo::exists(fichero))
            rep.loadFromFile(fichero);
        else {
            rep.saveToFile(fichero);
            rep.loadFromFile(fichero);
        }
        // What templates can print, with no rows: the designer lists names and fields only.
        data::Connection vacia;
        InformePresupuesto estructura = PreparaInformePresupuesto(vacia, {});
        InformePresupuesto ficha = PreparaInformeFichaObra(vacia, QString(), {});
        // Insert keeps the table already present when a name repeats, so the budget's field list
        // prevails here, the opposite of the assignments used when printing.
        estructura.tablas.insert(ficha.tablas.begin(), ficha.tablas.end());
        // Certifications and invoices: their names and fields, no rows.
        InformeCertificacion cert = PreparaInformeCertificacion(vacia, {});
        estructura.tablas.insert(cert.tablas.begin(), cert.tablas.end());
        if (DMGeneral && DMGeneral->BravonettaGeneral) {
            data::Connection &general = *DMGeneral->BravonettaGeneral;
            InformePresupuesto factura = PreparaInformeFactura(general, nullptr, {}, {});
            estructura.tablas.insert(factura.tablas.begin(), factura.tablas.end());
            // The listings: their names and fields, selections that hold no rows.
            std::vector<InformePresupuesto> listados;
            OpcionesPartes partes;
            // Each listing is called with a selection meant to match nothing, such as part number
            // -1 or the code "-". That still gives the tables with their fields, without loading
            // the data.
            partes.numPartes = {-1};
            listados.push_back(PreparaInformePartes(general, partes));
            listados.push_back(PreparaInformeSuministros(general, QStringLiteral("-"), {}, {}));
            OpcionesVencimientos vto;
            vto.desdeProveedor = vto.hastaProveedor = QStringLiteral("-");
            listados.push_back(PreparaInformeVencimientos(general, vto));
            listados.push_back(PreparaInformeSaldos(general, {}, {}));
            OpcionesPosicionGlobal posicion;
            posicion.fase = QStringLiteral("-");
            // This preparation can return no value, in which case its tables are not offered.
            if (std::optional<InformePresupuesto> p = PreparaInformePosicionGlobal(general, posicion))
                listados.push_back(std::move(*p));
            // The interval runs backwards, from year 2 to year 1, so no date can fall inside it.
            listados.push_back(PreparaInformeAlmacen(general, QDate(2, 1, 1), QDate(1, 1, 1), false));
            listados.push_back(PreparaInformeOfertas(general, QStringLiteral("-")));
            OpcionesPersonal ninguno;
            ninguno.codigo = QStringLiteral("-");
            listados.push_back(PreparaInformePersonal(general, ninguno));
            listados.push_back(PreparaInformeDocumentoAlmacen(general, -1, {}));
            for (InformePresupuesto &l : listados)
                for (auto &[nombre, tabla] : l.tablas)
                    estructura.tablas.try_emplace(nombre, std::move(tabla));
        }
        // Must stay alive during the design call, because the options hold bare pointers to its
        // datasets.
        ReportTableDatasets datasets(estructura.tablas);
        report::DesignOptions options;
        // Both values are constants because the check at the top has already turned away
        // warehouse-only workstations and users who may not print.
        options.warehouseOnly = false;
        options.canPrint = true;
        for (auto &ds : datasets.datasets())
            options.datasets.append(ds.get());
        rep.design(options, parent);
        return true;
    } catch (const report::ReportError &e) {
        MessageBox::Error(e.message());
    } catch (const std::exception &e) {
        MessageBox::Error(QString::fromUtf8(e.what()));
    }
    return false;
}

bool EjecutaInformeFactura(const FilaCatalogo &fila, const ClaveFactura &clave, AccionInforme accion, QWidget *parent)
{
    // Whatever happens, the module goes back to what it printed before this invoice.
    // (A module made for this print alone is gone by then, with nothing to give back.)
    struct Restaura {
        // A QPointer becomes null when its object is destroyed, which is how the destructor
        // recognises a module that ejecutaFila made and has already deleted.
        QPointer<TDMInformes> inf;
        QString numPresup, presupFicha;
        InformePresupuesto informe;
        ~Restaura()
        {
            if (!inf)
                return;
            inf->NumPresup = numPresup;
            inf->PresupFicha = presupFicha;
            inf->Informe = std::move(informe);
        }
    };
    // Lives outside the callback so that its destructor runs after ejecutaFila returns; restoring
    // earlier would take away the rows while the report is being shown. It stays empty, and
    // restores nothing, if the print stops before the callback.
    std::optional<Restaura> restaura;
    return ejecutaFila(fila, accion, parent, [&](TDMGeneral &g, TDMInformes &inf, report::Report &rep) {
        TDMGeneral *dm = &g;
        restaura.emplace();
        restaura->inf = &inf;
        restaura->numPresup = inf.NumPresup;
        restaura->presupFicha = inf.PresupFicha;
        // Moved and not copied, so the module has no usable rows until PreparaInformeFactura
        // assigns new ones. Cancelling the variables below is covered, since the destructor puts
        // the old ones back.
        restaura->informe = std::move(inf.Informe);
        inf.NumPresup = clave.numPre;
        inf.PresupFicha = clave.numPre;
        if (!pideVariables(rep, parent))
            return false;
        {
            Hourglass wait;
            // The works' own folder when the works register has it; else the general one.
            std::unique_ptr<data::Connection> obra;
            if (!clave.nobra.trimmed().isEmpty() && dm->BravonettaGeneral->tableExists(QStringLiteral("Obras.DBF"))) {
                data::Table obras(*dm->BravonettaGeneral, QStringLiteral("Obras.DBF"), QStringLiteral("ListaObrasDB"));
                obras.open();
                try {
                    // A Refusal from the folder lookup is not an error for the invoice: `obra`
                    // stays null and the preparation receives a null pointer.
                    obra = std::make_unique<data::Connection>(core::WorksFolder(obras, clave.nobra.trimmed(), dm->CarpetaObras));
                } catch (const core::Refusal &) {
                    obra.reset();
                }
            }
            OpcionesFactura op;
            op.decPrecio = dm->DecPrecio;
            op.decTotal = dm->DecTotal;
            const QString tipo = clave.tipFact.trimmed().toUpper();
            bool agrupadas = false;
            if (dm->Configuracion && dm->Configuracion->active() && !dm->Configuracion->isEmpty())
                if (const data::Field *f = dm->Configuracion->findField(QStringLiteral("FACTAG")))
                    agrupadas = f->asBoolean();
            // Type A always gets the summary and type P only while FACTAG is off. For instance "p
            // " is normalised to "P" and, with FACTAG false or absent, gives true; with FACTAG
            // true it gives false.
            op.resumenPartes = tipo == QLatin1String("A") || (tipo == QLatin1String("P") && !agrupadas);
            // The rows must be complete on return, because `obra` closes at the end of this block,
            // before the report is shown.
            inf.Informe = PreparaInformeFactura(*dm->BravonettaGeneral, obra.get(), clave, op);
        }
        return true;
    });
}

bool EjecutaInformeCertificacion(const FilaCatalogo &fila, TDMObra &obra, const OpcionesCertificacion &opciones,
                                 AccionInforme accion, QWidget *parent)
{
    // Checked before anything else because the callback dereferences this connection.
    if (!obra.DBObra)
        return false;
    return ejecutaFila(fila, accion, parent, [&](TDMGeneral &, TDMInformes &inf, report::Report &rep) {
        inf.NumPresup = opciones.numPre;
        inf.PresupFicha = opciones.numPre;
        inf.CarpetaObra = obra.objectName();
        inf.MostrarPrecios = true;
        inf.MostrarDescripcion = opciones.descripciones;
        inf.TodasPartidas = opciones.todasPartidas;
        // The module's flag is the inverse of the option: asking for `reales` switches
        // TodasCertificaciones off.
        inf.TodasCertificaciones = !opciones.reales;
        inf.SoloCertSeleccionada = opciones.soloSeleccionada;
        // A copy, because the caller's options are constant and the company data and the chapter
        // summary are filled in here, replacing whatever they held.
        OpcionesCertificacion op = opciones;
        op.decimalesEmpresa = inf.DecimalesEmpresa();
        op.empresa = inf.Empresa();
        // A template with a RESUMCAP variable summarises by chapters: it prints the first-level
        // chapters and the certifications before the one printed.
        op.resumenCapitulos = rep.findVariable(QStringLiteral("RESUMCAP")) >= 0;
        {
            Hourglass wait;
            InformeCertificacion c = PreparaInformeCertificacion(*obra.DBObra, op);
            inf.Informe = std::move(c);
        }
        return true;
    });
}

} // namespace reports
