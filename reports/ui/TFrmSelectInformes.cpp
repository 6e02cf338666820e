/*
 * Shows the catalogue of reports of one type and previews, prints or designs the chosen one,
 * either from the dialog itself or by handing the choice back to a calling function. Carga fills
 * the list and calls FormActivate, which docks the selection panel that fits Tag and enables the
 * buttons; PrevBtnClick then runs the report through that panel or straight through
 * EjecutaInforme. With SoloElegir set, the dialog docks nothing and just closes with a result
 * code, which EligeInforme turns into a row and an action for the print functions at the end.
 */
#include "reports/ui/TFrmSelectInformes.h"

#include "core/CarpetaObra.h"
#include "core/Company.h"
#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "works/OpenWorks.h"
#include "reports/ui/TFrameListAlmacen.h"
#include "reports/ui/TFrameListCost.h"
#include "reports/ui/TFrameListExtractos.h"
#include "reports/ui/TFrameListObras.h"
#include "reports/ui/TFrameMateriales.h"
#include "reports/ui/TFramePartesdeObra.h"
#include "reports/ui/TFramePersonal.h"
#include "reports/ui/TFrameListVencimientos.h"
#include "reports/ui/TFrmParamImp.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgramSetup.h"
#include "widgets/WindowAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The chooser's own combo: the first fourteen report types, under its shorter captions.
const std::pair<int, const char *> kTipos[] = {
    {0, "Presupuestos"}, {1, "Certificaciones"}, {2, "Facturas de Certificación"}, {3, "Facturas por Administración"},
    {4, "Partes de obra"}, {5, "Extractos"}, {6, "Comparativas"}, {7, "Listados de Coste"}, {8, "Listados "},
    {9, "Ficha de Obra"}, {10, "Proveedores"}, {11, "Clientes"}, {12, "Personal"}, {13, "Materiales"},
};

// Declared early because ImprimeInformeTipo calls it before its definition. The unnamed namespaces
// of one source file are the same namespace, so the later definition matches this declaration.
reports::AccionInforme accionDe(int resultado);

} // namespace

TFrmSelectInformes::TFrmSelectInformes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelectInformes"));
    setWindowTitle(QStringLiteral("Selección del Informe"));
    auto *v = new QVBoxLayout(this);
    TipoListadoPnl = new QWidget(this);
    auto *tl = new QHBoxLayout(TipoListadoPnl);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new QLabel(QStringLiteral("Tipo de Listado :"), TipoListadoPnl));
    TipoInforme = new QComboBox(TipoListadoPnl);
    // The type code travels as item data, so TipoInformeChange and findData work with codes and
    // not with positions in the combo.
    for (const auto &[code, caption] : kTipos)
        TipoInforme->addItem(QString::fromUtf8(caption), code);
    tl->addWidget(TipoInforme);
    tl->addStretch();
    TipoListadoPnl->hide();
    v->addWidget(TipoListadoPnl);

    auto *body = new QHBoxLayout;
    InformeGrd = new QTableWidget(this);
    InformeGrd->setObjectName(QStringLiteral("InformeGrd"));
    InformeGrd->setColumnCount(1);
    InformeGrd->setHorizontalHeaderLabels({QStringLiteral("NOMBRE")});
    InformeGrd->horizontalHeader()->setStretchLastSection(true);
    InformeGrd->verticalHeader()->hide();
    InformeGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    InformeGrd->setSelectionMode(QAbstractItemView::SingleSelection);
    InformeGrd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InformeGrd->setMinimumWidth(InformeGrd->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 22);
    body->addWidget(InformeGrd, 1);
    RecDock = new QWidget(this);
    RecDock->setObjectName(QStringLiteral("RecDock"));
    RecDock->setAutoFillBackground(true);
    QPalette p = RecDock->palette();
    p.setColor(QPalette::Window, Qt::white);
    RecDock->setPalette(p);
    auto *dock = new QVBoxLayout(RecDock);
    dock->setContentsMargins(0, 0, 0, 0);
    body->addWidget(RecDock);
    v->addLayout(body, 1);
    AvisoLbl = new QLabel(this);
    AvisoLbl->setObjectName(QStringLiteral("AvisoLbl"));
    AvisoLbl->setWordWrap(true);
    AvisoLbl->setFrameShape(QFrame::StyledPanel);
    AvisoLbl->setMargin(6);
    AvisoLbl->hide();
    v->addWidget(AvisoLbl);

    auto *b = new QHBoxLayout;
    PrevBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("document-print-preview")), QStringLiteral("&Prev."), this);
    PrevBtn->setDefault(true);
    ImpBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("document-print")), QStringLiteral("&Imprimir"), this);
    DisenyBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("document-edit")), QStringLiteral("&Diseño"), this);
    DisenyBtn->setFocusPolicy(Qt::NoFocus);
    CerrarBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("window-close")), QStringLiteral("&Cerrar"), this);
    for (QPushButton *btn : {PrevBtn, ImpBtn, DisenyBtn, CerrarBtn})
        b->addWidget(btn);
    v->addLayout(b);

    // 0 asks for the preview and 1 for the printer; the same number is passed on to the listing
    // frame's Accion.
    connect(PrevBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(0); });
    connect(ImpBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(1); });
    connect(DisenyBtn, &QPushButton::clicked, this, &TFrmSelectInformes::DisenyBtnClick);
    // Designing writes the report's file: closed under a right that lets nothing change.
    widgets::GuardButton(DisenyBtn, data::Operacion::Modificar);
    connect(CerrarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(InformeGrd, &QTableWidget::cellDoubleClicked, this, [this] { DisenyBtnClick(); });
    // activated fires only when the user picks an entry, so setting the index from code does not
    // load the list a second time.
    connect(TipoInforme, &QComboBox::activated, this, &TFrmSelectInformes::TipoInformeChange);
    // Keeps the budget panel's title in step with the list. It also fires while Carga is filling
    // the grid, when there may be no panel or no valid row yet, hence both tests.
    connect(InformeGrd, &QTableWidget::currentCellChanged, this, [this] {
        if (m_frame)
            if (auto f = FilaActual())
                m_frame->SetNombreInforme(f->nombre);
    });
    resize(651, 533);
}

// m_filas is replaced before the grid is touched, because changing the rows can fire
// currentCellChanged, whose handler reads m_filas through FilaActual. Row i of the grid has to
// stay entry i of m_filas; sorting the grid would break that link.
void TFrmSelectInformes::Carga(int tipo)
{
    m_filas = Empresa ? reports::FilasCatalogo(tipo, *Empresa) : reports::FilasCatalogo(tipo);
    InformeGrd->setRowCount(m_filas.size());
    for (int i = 0; i < m_filas.size(); ++i)
        InformeGrd->setItem(i, 0, new QTableWidgetItem(m_filas[i].nombre));
    if (!m_filas.isEmpty())
        InformeGrd->setCurrentCell(0, 0);
    // A negative Tag marks a dialog used only to pick a report, and it has to survive loading;
    // otherwise FormActivate would treat the dialog as a chooser of that type.
    if (Tag >= 0)
        Tag = tipo;
    FormActivate();
}

// currentRow is -1 when nothing is selected, and the upper test covers a grid that is out of step
// with the list for a moment. Callers get no value in both cases and have to check for it.
std::optional<reports::FilaCatalogo> TFrmSelectInformes::FilaActual() const
{
    const int row = InformeGrd->currentRow();
    if (row < 0 || row >= m_filas.size())
        return std::nullopt;
    return m_filas[row];
}

namespace {

// The listing frame of a report type: its selection prints the type's reports.
TFrameListado *frameListado(int tipo, QWidget *parent)
{
    switch (tipo) {
    case 4:
        return new TFramePartesdeObra(parent);
    // One frame serves both types; it tells them apart by the Tag that FormActivate gives it.
    case 5:
    case 12:
        return new TFramePersonal(parent);
    case 7:
        return new TFrameListCost(parent);
    case 10:
    case 11:
    case 16:
        return new TFrameListExtractos(parent);
    case 13:
        return new TFrameMateriales(parent);
    case 15:
        return new TFrameListAlmacen(parent);
    case 17:
        return new TFrameListVencimientos(parent);
    case 20:
        return new TFrameListObras(parent);
    // Types without a listing frame end here, type 0 among them, whose options panel FormActivate
    // creates itself.
    default:
        return nullptr;
    }
}

} // namespace

// Brings the dock, the notice and the buttons in line with Tag and SoloElegir, and can run again
// after each change of type. A panel that still fits is kept with whatever the user entered; going
// from type 4 to 5 destroys the old frame and builds a new one.
void TFrmSelectInformes::FormActivate()
{
    // The test that follows relies on m_listado reading as null once the frame is deleted, so that
    // the new type gets its own frame.
    if (m_listado && (m_listado->Tag != Tag || SoloElegir))
        delete m_listado;
    if (!m_listado && Tag > 0 && !SoloElegir) {
        if ((m_listado = frameListado(Tag, RecDock))) {
            // Tag and FilaActual are set before Inicia because the frame's setup depends on its
            // type: TFramePersonal, for one, chooses its visible groups from Tag.
            m_listado->Tag = Tag;
            m_listado->FilaActual = [this] { return FilaActual(); };
            RecDock->layout()->addWidget(m_listado);
            m_listado->Inicia();
        }
    }
    // A type this chooser cannot run says so here rather than failing in the engine.
    const QString motivo = Tag >= 0 && !SoloElegir && !m_listado ? reports::MotivoNoPreparable(Tag) : QString();
    AvisoLbl->setText(motivo);
    AvisoLbl->setVisible(!motivo.isEmpty());
    // Both conditions have to hold: the user may print and the type has no reason against it. When
    // only picking, the reason is always empty, so the user's right alone decides.
    const bool puede = reports::PuedeImprimirInformes() && motivo.isEmpty();
    PrevBtn->setEnabled(puede);
    ImpBtn->setEnabled(puede);
    // Every type but 0 drops the budget panel here, and the dock is shown only if a listing frame
    // fills it. A picking dialog, with Tag -1, therefore shows just the list.
    if (Tag != 0) {
        delete m_frame;
        RecDock->setVisible(m_listado != nullptr);
        return;
    }
    if (!m_frame) {
        // The budget options: shown here, read when the chooser runs the report.
        m_frame = new TImpPresupFrame(RecDock);
        RecDock->layout()->addWidget(m_frame);
        m_frame->DisenaInforme = [this] { DisenyBtnClick(); };
    }
    // Needed besides the currentCellChanged handler: a panel created just now missed the signal
    // sent while the list was filled.
    if (auto f = FilaActual())
        m_frame->SetNombreInforme(f->nombre);
    RecDock->setVisible(true);
}

void TFrmSelectInformes::TipoInformeChange()
{
    Carga(TipoInforme->currentData().toInt());
}

// There are three routes, tried in order: hand the choice back, let the listing frame run with its
// own selection, or run the catalogue row directly.
void TFrmSelectInformes::PrevBtnClick(int tag)
{
    // Nothing is printed here. The result code ends exec in EligeInforme, which then reads the
    // selected row.
    if (SoloElegir) {
        done(tag == 0 ? ResultadoPrevia : ResultadoImprimir);
        return;
    }
    if (m_listado) {
        m_listado->Accion(tag);
        return;
    }
    const std::optional<reports::FilaCatalogo> fila = FilaActual();
    if (!fila)
        return;
    const reports::AccionInforme accion = tag == 0 ? reports::AccionInforme::VistaPrevia : reports::AccionInforme::Imprimir;
    // The row's own type is tested as well as the panel, so budget options go only with a budget
    // report.
    if (m_frame && fila->tipo == 0) {
        reports::OpcionesElegidas op;
        op.presupuesto.precios = m_frame->ImprimirPrecios->isChecked();
        // Read the docked frame the way the launcher reads its own dialog.
        TImpPresupFrame *f = m_frame;
        op.presupuesto.medicion = f->ImprimirMedicion->isChecked();
        op.presupuesto.manoObra = f->MObraChk->isChecked();
        op.presupuesto.materiales = f->MatChk->isChecked();
        op.presupuesto.maquinaria = f->MaqChk->isChecked();
        op.presupuesto.industriales = f->IndChk->isChecked();
        // The chapter limits are passed as typed, apart from outer blanks; the fields allow an
        // empty or one-character text, so EjecutaInforme can receive those.
        op.presupuesto.capInicial = f->CapInicialEdt->text().trimmed();
        op.presupuesto.capFinal = f->CapFinalEdt->text().trimmed();
        op.guardarFecha = f->FechaPresChk->isChecked();
        reports::EjecutaInforme(*fila, 0, accion, this, &op);
    } else {
        // Without the budget panel or a budget row there are no options to collect, so none are
        // passed.
        reports::EjecutaInforme(*fila, fila->tipo == 0 ? 0 : 9, accion, this);
    }
    if (Tag < 0)
        accept();
}

void TFrmSelectInformes::DisenyBtnClick()
{
    // The right is checked here too, because a double click on the grid or on the panel's title
    // strip gets here without going through the guarded button.
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    const std::optional<reports::FilaCatalogo> fila = FilaActual();
    if (!fila) {
        MessageBox::Error(QStringLiteral("No se ha seleccionado ningún informe o el fichero de informes está vacío"),
                          QStringLiteral("Error"));
        return;
    }
    QString fichero;
    // Finding the file can throw; the message is shown and the designer stays closed, so the
    // exception does not escape into Qt's event handling.
    try {
        fichero = reports::FicheroInforme(*fila);
    } catch (const std::exception &e) {
        MessageBox::Error(QString::fromUtf8(e.what()));
        return;
    }
    reports::DisenaInforme(fichero, this);
}

void MuestraSelectInformes(QWidget *parent, int tipo, const QString &caption, bool conTipo)
{
    TFrmSelectInformes dlg(parent);
    dlg.Tag = tipo;
    // The menu's accelerator mark is removed from the caption: "&Personal" gives "Selección de
    // Informe     [Personal]".
    if (!caption.isEmpty())
        dlg.setWindowTitle(QStringLiteral("Selección de Informe     [") + QString(caption).remove(QLatin1Char('&')) +
                           QLatin1Char(']'));
    dlg.TipoListadoPnl->setVisible(conTipo);
    // Types outside the combo, such as 15, give -1 and leave it on its first entry, while the list
    // still shows the type asked for. Setting the index loads nothing, which is why Carga is
    // called explicitly below.
    const int idx = dlg.TipoInforme->findData(tipo);
    if (idx >= 0)
        dlg.TipoInforme->setCurrentIndex(idx);
    dlg.Carga(tipo);
    dlg.exec();
}

int EligeInforme(QWidget *parent, int tipo, reports::FilaCatalogo &elegida)
{
    return EligeInforme(parent, tipo, elegida, QString());
}

// Returns 0 when there is nothing to choose or the user cancels, and then leaves elegida
// untouched; otherwise it returns one of the two result codes. A blank empresa leaves the dialog's
// Empresa unset, so Carga asks for the catalogue without naming a company.
int EligeInforme(QWidget *parent, int tipo, reports::FilaCatalogo &elegida, const QString &empresa)
{
    TFrmSelectInformes dlg(parent);
    dlg.Tag = -1;
    if (!empresa.trimmed().isEmpty())
        dlg.Empresa = empresa.trimmed();
    // Has to be set before Carga, which ends in FormActivate; set later, it would come too late
    // for the docking and button decisions.
    dlg.SoloElegir = true;
    dlg.Carga(tipo);
    if (dlg.Filas().isEmpty()) {
        MessageBox::Error(QStringLiteral("No hay informes definidos para esta categoría [") + QString::number(tipo) +
                              QLatin1Char(']'),
                          QStringLiteral("Error de Datos"));
        return 0;
    }
    dlg.resize(320, 220);
    const int r = dlg.exec();
    if (r != TFrmSelectInformes::ResultadoPrevia && r != TFrmSelectInformes::ResultadoImprimir)
        return 0;
    // The dialog is closed but still exists as a local object, so its selection can still be read.
    const auto fila = dlg.FilaActual();
    if (!fila)
        return 0;
    elegida = *fila;
    return r;
}

void ImprimeInformeTipo(QWidget *parent, int tipo)
{
    reports::FilaCatalogo fila;
    const int r = EligeInforme(parent, tipo, fila);
    if (r == 0)
        return;
    reports::EjecutaInforme(fila, tipo == 0 ? 0 : 9, accionDe(r), parent);
}

namespace {

// The works in folder `carpetaObra` for a print: its open module when there is one, else the
// folder read as it stands through `propia`. False when the folder names no works folder.
bool obraEnCarpeta(const QString &carpetaObra, reports::ObraImpresion &obra, std::unique_ptr<data::Connection> &propia)
{
    TDMGeneral *dm = DMGeneral;
    // A works folder is one name under the works root, never a path out of it.
    if (!dm || !core::UbicacionObraValida(carpetaObra))
        return false;
    const QString carpeta = carpetaObra.trimmed();
    // Open works are looked up with a "c" before a name that starts with a digit: "123" is
    // searched as "c123", while "A12" is searched as it is. The path built below uses the name
    // without the prefix.
    obra.obra = works::BuscaDMObra(carpeta.front().isDigit() ? QStringLiteral("c") + carpeta : carpeta);
    if (!obra.obra) {
        // obra.conexion is only a plain pointer to this connection; propia owns it. The caller has
        // to keep propia alive until the report has run, which is why both are locals of the
        // printing function.
        propia = std::make_unique<data::Connection>(core::RutaCarpetaObra(dm->CarpetaObras, carpeta));
        obra.conexion = propia.get();
        obra.carpeta = carpeta;
    }
    return true;
}

// Any result other than ResultadoImprimir becomes a preview, including 0, so callers have to turn
// away a cancelled choice first.
reports::AccionInforme accionDe(int resultado)
{
    return resultado == TFrmSelectInformes::ResultadoImprimir ? reports::AccionInforme::Imprimir
                                                              : reports::AccionInforme::VistaPrevia;
}

} // namespace

void ImprimePresupuestoObra(QWidget *parent, const QString &carpetaObra, const QString &numPresup, const QString &nombre)
{
    reports::ObraImpresion obra;
    std::unique_ptr<data::Connection> propia;
    // Checked before any dialog opens, so the user is not asked to choose a report for a works
    // that cannot be printed.
    if (!core::UbicacionObraValida(carpetaObra) || !DMGeneral)
        return;
    reports::FilaCatalogo fila;
    reports::AccionInforme accion = reports::AccionInforme::VistaPrevia;
    // A blank name lets the user choose both the report and the action; a given name skips the
    // dialog and keeps the preview set above.
    if (nombre.trimmed().isEmpty()) {
        const int r = EligeInforme(parent, 0, fila);
        if (r == 0)
            return;
        accion = accionDe(r);
    } else {
        // An entry of the window's print menu: the budget report of that caption, found by
        // company, type and caption as every print path finds it; it ends in the preview.
        const QString caption = QString(nombre).remove(QLatin1Char('&')).trimmed();
        const std::optional<reports::FilaCatalogo> encontrada = reports::BuscaInforme(caption, 0);
        if (!encontrada) {
            MessageBox::Error(QStringLiteral("No Existe el Informe : ") + caption);
            return;
        }
        fila = *encontrada;
    }
    // The works is resolved only once a report is settled, so a cancelled choice or an unknown
    // caption opens no connection.
    if (!obraEnCarpeta(carpetaObra, obra, propia))
        return;
    obra.numPresup = numPresup;
    obra.presupFicha = numPresup;
    // The null argument stands for the options, since this path has no panel to read them from;
    // obra carries the works and the budget number.
    reports::EjecutaInforme(fila, 0, accion, parent, nullptr, &obra);
}

void ImprimeFichaObra(QWidget *parent, const QString &carpetaObra)
{
    reports::ObraImpresion obra;
    std::unique_ptr<data::Connection> propia;
    if (!core::UbicacionObraValida(carpetaObra) || !DMGeneral)
        return;
    reports::FilaCatalogo fila;
    const int r = EligeInforme(parent, 9, fila);
    // The order of the two tests matters: after a cancelled choice, obraEnCarpeta is not called
    // and no connection is created.
    if (r == 0 || !obraEnCarpeta(carpetaObra, obra, propia))
        return;
    reports::EjecutaInforme(fila, 9, accionDe(r), parent, nullptr, &obra);
}
