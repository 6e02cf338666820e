/*
 * Exports works or workers in two steps: FiltrarClick selects the records and ExportarClick writes
 * them to the chosen folder. Works are copied from the shared ObrasAux into the dialog's own
 * memory table, which feeds both the grid and the file; workers are shown and written straight
 * from the shared PersonalAux under its filter. ExportarBtn is enabled only after a filter run
 * that found something and is disabled again when the kind of data changes. Because the filters
 * act on cursors belonging to the data module, done() takes them off before the dialog ends.
 */
#include "works/ui/TFrmExportaDatos.h"

#include "core/TDMGeneral.h"
#include "data/FormatFloat.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "works/ExportaDatos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

std::function<QString(const QString &, QWidget *)> TFrmExportaDatos::EligeCarpeta = [](const QString &desde, QWidget *parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Ubicación del Fichero de Exportación"), desde);
};

TFrmExportaDatos::TFrmExportaDatos(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Exportación de Datos"));
    setObjectName(QStringLiteral("FrmExportaDatos"));

    TipoExporcombo = new QComboBox(this);
    // The order matters: index 0 is works and 1 is workers, and the same index selects the page in
    // Opciones and in Grids. obras() also relies on it.
    TipoExporcombo->addItems({QStringLiteral("Fichero de Obras"), QStringLiteral("Fichero de Personal")});

    Opciones = new QStackedWidget(this);
    auto *pagObras = new QGroupBox(QStringLiteral("Fichero de Obras"), Opciones);
    TipoObraCombo = new QComboBox(pagObras);
    // Each entry carries its code as item data, which is what the filter is built from, so the
    // visible text can change freely. "Todas" carries an empty code.
    TipoObraCombo->addItem(QStringLiteral("Administración"), QStringLiteral("A"));
    TipoObraCombo->addItem(QStringLiteral("Presupuesto"), QStringLiteral("P"));
    TipoObraCombo->addItem(QStringLiteral("Todas"), QString());
    TipoObraCombo->setCurrentIndex(2);
    EstadoCombo = new QComboBox(pagObras);
    // std::pair turns the literals into plain character pointers, so entries of different lengths
    // have one type and fit in the same list.
    for (auto [t, c] : {std::pair{"En Estudio", "E"}, std::pair{"Pendiente de Inicio", "N"}, std::pair{"En Curso", "C"},
                        std::pair{"Finalizadas", "F"}, std::pair{"No Aceptadas", "R"}, std::pair{"Todas", ""}})
        EstadoCombo->addItem(QString::fromUtf8(t), QString::fromLatin1(c));
    // The dialog starts on "En Curso" here and on "Todas" for the type of works above.
    EstadoCombo->setCurrentIndex(2);
    auto *fo = new QFormLayout(pagObras);
    fo->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    fo->addRow(QStringLiteral("Tipo de Obra "), TipoObraCombo);
    fo->addRow(QStringLiteral("Estado"), EstadoCombo);
    auto *pagPersonal = new QGroupBox(QStringLiteral("Fichero de Personal"), Opciones);
    SoloActivosChk = new QCheckBox(QStringLiteral("Sólo Trabajadores Activos"), pagPersonal);
    SoloActivosChk->setChecked(true);
    auto *fp = new QVBoxLayout(pagPersonal);
    fp->addWidget(SoloActivosChk);
    fp->addStretch(1);
    Opciones->addWidget(pagObras);
    Opciones->addWidget(pagPersonal);

    auto *destino = new QGroupBox(QStringLiteral(" Ubicación del Fichero de Exportación "), this);
    DirectoryEdit1 = new QLineEdit(destino);
    DirectoryEdit1->setObjectName(QStringLiteral("DirectoryEdit1"));
    // The minimum width follows the font: where an X is 9 pixels wide, the field gets at least
    // 360.
    DirectoryEdit1->setMinimumWidth(DirectoryEdit1->fontMetrics().horizontalAdvance(QLatin1Char('X')) * 40);
    DirectoryBtn = new QToolButton(destino);
    DirectoryBtn->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon)));
    DirectoryBtn->setToolTip(QStringLiteral("Seleccionar carpeta"));
    auto *dl = new QHBoxLayout(destino);
    dl->addWidget(DirectoryEdit1, 1);
    dl->addWidget(DirectoryBtn);
    FormatoCombo = new QComboBox(this);
    FormatoCombo->addItems({QStringLiteral("Formato CSV (Delimitado por ;)"), QStringLiteral("Formato XML")});

    NumObras = new QLabel(this);
    NumObras->setObjectName(QStringLiteral("NumObras"));
    QFont bold = NumObras->font();
    bold.setBold(true);
    NumObras->setFont(bold);
    NomObraLbl = new QLabel(this);
    Progreso = new QProgressBar(this);
    Progreso->setTextVisible(false);
    FiltrarBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("view-filter"), style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                                 QStringLiteral("Filtrar"), this);
    ExportarBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("document-export"), style()->standardIcon(QStyle::SP_DialogSaveButton)),
                                  QStringLiteral("&Exportar"), this);
    // Nothing has been filtered yet, so there is nothing to export.
    ExportarBtn->setEnabled(false);
    CerrarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Cerrar"), this);

    // This table is a child of the dialog and goes with it, so filling it leaves no trace in the
    // shared data.
    ObrasAExportar = new data::MemTable(QStringLiteral("ObrasAExportar"), this);
    works::CreaTablaObrasExportar(*ObrasAExportar);
    ObrasAExportar->open();
    Grids = new QStackedWidget(this);
    ObrasExportGrid = new DBGrid(Grids);
    ObrasExportGrid->SetReadOnly(true);
    ObrasExportGrid->SetDataSource(ObrasAExportar);
    ObrasExportGrid->SetDesignColumns({ReadOnlyColumn("CODIGO", 16), ReadOnlyColumn("DENOM", 42), ReadOnlyColumn("ESTADO", 7), ReadOnlyColumn("TIPO", 5)});
    PersonalExportGrd = new DBGrid(Grids);
    PersonalExportGrd->SetReadOnly(true);
    // No copy is made for the workers: the grid sits on the very dataset that FiltrarClick filters
    // and ExportarClick hands to the writers.
    PersonalExportGrd->SetDataSource(dm.PersonalAux);
    PersonalExportGrd->SetDesignColumns({ReadOnlyColumn("CODI", 5, "CODIGO"), ReadOnlyColumn("LLIN1", 20, "1er. APELLIDO"), ReadOnlyColumn("LLIN2", 20, "2º APELLIDO"),
                                         ReadOnlyColumn("NOM", 25, "NOMBRE"), ReadOnlyColumn("CIF1", 20, "CIF1")});
    Grids->addWidget(ObrasExportGrid);
    Grids->addWidget(PersonalExportGrd);

    auto *izquierda = new QFormLayout;
    izquierda->addRow(QStringLiteral(" Fichero a Exportar "), TipoExporcombo);
    auto *arriba = new QHBoxLayout;
    auto *col1 = new QVBoxLayout;
    col1->addLayout(izquierda);
    col1->addWidget(Opciones);
    arriba->addLayout(col1);
    auto *col2 = new QVBoxLayout;
    col2->addWidget(destino);
    auto *formato = new QFormLayout;
    formato->addRow(QStringLiteral("Formato Exportación"), FormatoCombo);
    formato->addRow(QStringLiteral("Total Datos a Exportar"), NumObras);
    col2->addLayout(formato);
    col2->addStretch(1);
    arriba->addLayout(col2, 1);
    auto *botones = new QHBoxLayout;
    botones->addWidget(NomObraLbl, 1);
    botones->addWidget(Progreso, 1);
    botones->addWidget(FiltrarBtn);
    botones->addWidget(ExportarBtn);
    botones->addWidget(CerrarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(arriba);
    lay->addWidget(Grids, 1);
    lay->addLayout(botones);

    // Connected after the combos are filled, so the initial selection does not trigger it. The
    // count and the export button refer to the kind filtered before, hence both are reset until
    // Filtrar is pressed again.
    connect(TipoExporcombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        Opciones->setCurrentIndex(i);
        Grids->setCurrentIndex(i);
        ExportarBtn->setEnabled(false);
        NumObras->clear();
    });
    connect(DirectoryBtn, &QToolButton::clicked, this, [this] {
        const QString d = EligeCarpeta ? EligeCarpeta(DirectoryEdit1->text(), this) : QString();
        // A cancelled dialog returns an empty path, and the folder already typed is kept.
        if (!d.isEmpty())
            DirectoryEdit1->setText(d);
    });
    connect(FiltrarBtn, &QPushButton::clicked, this, [this] { RunDataAction([this] { FiltrarClick(); }); });
    connect(ExportarBtn, &QPushButton::clicked, this, [this] { RunDataAction([this] { ExportarClick(); }); });
    // reject() ends in done(), so the shared cursors are released on this way out too.
    connect(CerrarBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 600);
}

TFrmExportaDatos::~TFrmExportaDatos() = default;

bool TFrmExportaDatos::obras() const
{
    return TipoExporcombo->currentIndex() == 0;
}

void TFrmExportaDatos::FiltrarClick()
{
    if (obras()) {
        Grids->setCurrentWidget(ObrasExportGrid);
        const QString filtro =
            works::FiltroObrasExportar(TipoObraCombo->currentData().toString(), EstadoCombo->currentData().toString());
        HourglassGuard wait;
        data::Dataset &aux = *m_dm.ObrasAux;
        // A range or filter left on the shared cursor would hide works from this selection, so
        // both are removed before the new filter is set. An empty filtro leaves the whole register
        // in view.
        aux.cancelRange();
        aux.setFiltered(false);
        if (!filtro.isEmpty()) {
            aux.setFilter(filtro);
            aux.setFiltered(true);
        }
        // A progress bar whose minimum and maximum are both 0 shows an endless busy animation.
        // With no matching works the maximum therefore becomes 1 and the bar simply stays empty.
        Progreso->setMaximum(std::max(1, aux.recordCount()));
        Progreso->setValue(0);
        int n = 0;
        {
            // The guard covers the fill and the return to the first record, and ends with this
            // block, before the totals are shown.
            data::ControlsGuard quiet(*ObrasAExportar);
            n = works::LlenaObrasExportar(aux, m_dm.CarpetaObras, *ObrasAExportar, [this](int obra, const QString &presupuesto) {
                Progreso->setValue(obra);
                NomObraLbl->setText(presupuesto);
                // Lets the labels and the bar repaint during the fill. User input is held back, so
                // no click can start another filter, an export or a close while the table is half
                // full.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
            ObrasAExportar->first();
        }
        NomObraLbl->clear();
        // The total is what LlenaObrasExportar returned, not the register's record count that
        // sized the progress bar.
        NumObras->setText(data::FormatFloat(QStringLiteral("###,###"), n));
        ExportarBtn->setEnabled(n > 0);
        return;
    }
    Grids->setCurrentWidget(PersonalExportGrd);
    data::Dataset &pers = *m_dm.PersonalAux;
    if (SoloActivosChk->isChecked()) {
        // The filter expression is just the field name, so a worker passes when ENACTIVO is true.
        // In the other branch, switching filtering off is enough, as the stored expression then
        // has no effect.
        pers.setFilter(QStringLiteral("ENACTIVO"));
        pers.setFiltered(true);
    } else {
        pers.setFiltered(false);
    }
    pers.first();
    // Counted after the filter is set, so that the total and the button follow the selection and
    // not the whole table.
    const int n = pers.recordCount();
    NumObras->setText(data::FormatFloat(QStringLiteral("###,###"), n));
    ExportarBtn->setEnabled(n > 0);
}

void TFrmExportaDatos::ExportarClick()
{
    if (data::prompt().ask(QStringLiteral("¿ Desea proceder a la Exportación de los datos?"), data::Buttons::YesNo,
                           data::caption::Pregunta)
        != data::Answer::Yes)
        return;
    // Spaces around a typed path are dropped, and the folder must already exist; it is not created
    // here.
    const QString carpeta = DirectoryEdit1->text().trimmed();
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir()) {
        data::prompt().message(data::MessageKind::Warning, data::caption::Error,
                               QStringLiteral("No se ha seleccionado carpeta de destino del fichero de Exportación"),
                               data::Buttons::Ok);
        DirectoryEdit1->setFocus();
        // Opens the folder dialog at once through the button's own handler. The export does not
        // resume afterwards: the user presses Exportar again with the folder filled in.
        DirectoryBtn->click();
        return;
    }
    const bool xml = FormatoCombo->currentIndex() == 1;
    // The name depends only on kind and format: workers as CSV into "/salida" give
    // "/salida/Personal.csv". A second export of the same kind and format to that folder uses the
    // same path.
    const QString nombre = QString(obras() ? QStringLiteral("Obras") : QStringLiteral("Personal")) + (xml ? QStringLiteral(".xml") : QStringLiteral(".csv"));
    const QString path = QDir(carpeta).filePath(nombre);
    HourglassGuard wait;
    // The rows come from the last filter run. Changing the type or state combo without pressing
    // Filtrar does not alter what is written.
    if (obras()) {
        if (xml)
            works::EscribePaqueteXml(*ObrasAExportar, path, true);
        else
            works::EscribeCsv(*ObrasAExportar, {{"CODIGO", "CODIGO"}, {"DENOM", "DENOM"}, {"ESTADO", "ESTADO"}, {"TIPO", "TIPO"}}, path);
    } else {
        // In the CSV list each field name is paired with the heading its grid column has, so CODI
        // goes with "CODIGO". A change to one list needs the same change in the other.
        if (xml)
            works::EscribePaqueteXml(*m_dm.PersonalAux, path, false);
        else
            works::EscribeCsv(*m_dm.PersonalAux,
                              {{"CODI", "CODIGO"}, {"LLIN1", "1er. APELLIDO"}, {"LLIN2", "2º APELLIDO"}, {"NOM", "NOMBRE"}, {"CIF1", "CIF1"}},
                              path);
    }
    // Set once the writer has returned, so until then it still holds the path of the previous
    // export, or nothing.
    Fichero = path;
    // The wait cursor is released before the message, which needs an answer from the user.
    wait.Release();
    data::prompt().inform(QStringLiteral("Proceso de Exportación Realizado Correctamente [") + path + QLatin1Char(']'));
}

// The Cerrar button, Escape and the window's close button all pass through here. The cursors are
// restored before QDialog::done ends exec(), so the caller never gets them back filtered.
void TFrmExportaDatos::done(int r)
{
    // The register's cursor is shared: it goes back to all works.
    m_dm.ObrasAux->setFiltered(false);
    m_dm.ObrasAux->cancelRange();
    if (m_dm.PersonalAux)
        m_dm.PersonalAux->setFiltered(false);
    QDialog::done(r);
}

void MuestraExportaDatos(TDMGeneral &dm, QWidget *parent)
{
    // The dialog lives on the stack and exec() blocks until it is closed, so dm only has to
    // outlive this call.
    TFrmExportaDatos f(dm, parent);
    f.exec();
}
