/*
 * Asks for the folder of an earlier installation, lists the works found there and imports the
 * card, the budget or both of the chosen one. Reading the folder fills m_obras, the combo is
 * filled from it in the same order, and the combo's index then picks the name shown beside it. The
 * chooser answers with an index into that list too, so m_obras and the combo must be refilled
 * together. Accepting passes the trimmed folder and works number to the import functions, each
 * part inside its own RunDataAction.
 */
#include "works/ui/TFrmImportaOld.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "works/TDMObra.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

// An empty answer means the user cancelled; the button's handler then leaves the folder box as it
// was.
std::function<QString(const QString &, QWidget *)> TFrmImportaOld::EligeCarpeta = [](const QString &desde, QWidget *parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Ubicación del Programa"), desde);
};

// Answers with the row accepted, or -1 on cancel. Rows are added in the order of obras and the
// table is not sortable, so the row is also the index in that list: accepting the second of three
// works gives 1.
std::function<int(const std::vector<works::ObraVersionAnterior> &, QWidget *)> TFrmImportaOld::EligeObra =
    [](const std::vector<works::ObraVersionAnterior> &obras, QWidget *parent) {
        QDialog d(parent);
        d.setWindowTitle(QStringLiteral("Selección de Obra en Versión Anterior"));
        auto *grid = new QTableWidget(int(obras.size()), 2, &d);
        grid->setHorizontalHeaderLabels({QStringLiteral("NUM"), QStringLiteral("DENOMINACION")});
        grid->verticalHeader()->hide();
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->horizontalHeader()->setStretchLastSection(true);
        for (int i = 0; i < int(obras.size()); ++i) {
            grid->setItem(i, 0, new QTableWidgetItem(obras[size_t(i)].nump));
            grid->setItem(i, 1, new QTableWidgetItem(obras[size_t(i)].denom));
        }
        grid->setColumnWidth(0, 90);
        // With a first row selected, Enter accepts at once. An empty list has no current row, so
        // accepting it gives -1, the same as a cancel.
        if (!obras.empty())
            grid->selectRow(0);
        auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
        botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
        botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
        QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        // The click has already made its row the current one, so accepting here returns the row
        // that was double-clicked.
        QObject::connect(grid, &QTableWidget::cellDoubleClicked, &d, &QDialog::accept);
        auto *lay = new QVBoxLayout(&d);
        lay->addWidget(grid, 1);
        lay->addWidget(botones);
        d.resize(520, 360);
        if (d.exec() != QDialog::Accepted)
            return -1;
        return grid->currentRow();
    };

TFrmImportaOld::TFrmImportaOld(TDMGeneral &general, TDMObra &dm, QWidget *parent)
    : QDialog(parent), m_general(general), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Importación de Versión Anterior..."));
    setObjectName(QStringLiteral("FrmImportaOld"));

    auto *datos = new QGroupBox(QStringLiteral(" Datos a Importar "), this);
    auto *ubicacionLbl = new QLabel(QStringLiteral("&Ubicación del Programa "), datos);
    UbicacionEdt = new QLineEdit(datos);
    UbicacionEdt->setObjectName(QStringLiteral("UbicacionEdt"));
    // Measured in characters of the current font, so the room for a path grows with the font size.
    UbicacionEdt->setMinimumWidth(UbicacionEdt->fontMetrics().horizontalAdvance(QLatin1Char('X')) * 36);
    ubicacionLbl->setBuddy(UbicacionEdt);
    UbicacionBtn = new QToolButton(datos);
    UbicacionBtn->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon)));
    UbicacionBtn->setToolTip(QStringLiteral("Seleccionar carpeta"));
    ObraLbl = new QLabel(QStringLiteral("Número de Obra"), datos);
    ObraCombo = new QComboBox(datos);
    ObraCombo->setObjectName(QStringLiteral("ObraCombo"));
    ObraCombo->setMinimumContentsLength(10);
    SeleccionBtn = new QToolButton(datos);
    SeleccionBtn->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    SeleccionBtn->setToolTip(QStringLiteral("Selección de Obra en Versión Anterior"));
    DenomLbl = new QLabel(datos);
    DenomLbl->setObjectName(QStringLiteral("DenomLbl"));
    QFont bold = DenomLbl->font();
    bold.setBold(true);
    DenomLbl->setFont(bold);
    FichaChk = new QCheckBox(QStringLiteral("Ficha de Obra "), datos);
    FichaChk->setChecked(true);
    PresupuestoChk = new QCheckBox(QStringLiteral("Presupuesto"), datos);
    PresupuestoChk->setChecked(true);
    CertificacionChk = new QCheckBox(QStringLiteral("Certificación"), datos);
    CertificacionChk->setEnabled(false);
    FacturasChk = new QCheckBox(QStringLiteral("Facturas"), datos);
    FacturasChk->setEnabled(false);

    auto *g = new QGridLayout(datos);
    g->addWidget(ubicacionLbl, 0, 0);
    auto *ub = new QHBoxLayout;
    ub->addWidget(UbicacionEdt, 1);
    ub->addWidget(UbicacionBtn);
    g->addLayout(ub, 0, 1, 1, 2);
    g->addWidget(ObraLbl, 1, 0);
    auto *ob = new QHBoxLayout;
    ob->addWidget(ObraCombo);
    ob->addWidget(SeleccionBtn);
    ob->addWidget(DenomLbl, 1);
    g->addLayout(ob, 1, 1, 1, 2);
    auto *checks = new QGridLayout;
    checks->addWidget(FichaChk, 0, 0);
    checks->addWidget(PresupuestoChk, 0, 1);
    checks->addWidget(CertificacionChk, 1, 0);
    checks->addWidget(FacturasChk, 1, 1);
    g->addLayout(checks, 2, 1, 1, 2);

    Progreso = new QProgressBar(this);
    Progreso->setTextVisible(false);
    Progreso->setValue(0);
    AceptarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    auto *botones = new QHBoxLayout;
    botones->addWidget(Progreso, 1);
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(datos);
    lay->addLayout(botones);

    // Typing just switches the dependent controls on or off. The folder is read when editing
    // finishes, so a half-typed path is not searched at each key.
    connect(UbicacionEdt, &QLineEdit::textChanged, this, [this] { ubicacionCambiada(); });
    connect(UbicacionEdt, &QLineEdit::editingFinished, this, [this] { UbicacionExit(); });
    connect(UbicacionBtn, &QToolButton::clicked, this, [this] {
        // An unset function counts as a cancel, like the empty string.
        const QString d = EligeCarpeta ? EligeCarpeta(UbicacionEdt->text(), this) : QString();
        if (d.isEmpty())
            return;
        UbicacionEdt->setText(d);
        // setText raises textChanged but not editingFinished, so the works list has to be read by
        // hand here.
        UbicacionExit();
    });
    connect(ObraCombo, &QComboBox::currentIndexChanged, this, [this] { obraCambiada(); });
    connect(SeleccionBtn, &QToolButton::clicked, this, [this] { SeleccionaObra(); });
    // It brings a works' card, budget and certification in.
    widgets::GuardButton(AceptarBtn, data::Operacion::Anadir);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { AceptarClick(); });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The box starts empty and has raised no signal yet; this call gives the controls their
    // disabled starting state.
    ubicacionCambiada();
    resize(620, sizeHint().height());
}

// Everything that depends on a folder follows whether the box has text. The folder box and its
// button stay enabled, or the user could not leave the disabled state.
void TFrmImportaOld::ubicacionCambiada()
{
    const bool hay = !UbicacionEdt->text().isEmpty();
    // The casts give the braced list a single element type; with pointers of different widget
    // classes the loop would not compile.
    for (QWidget *w : {static_cast<QWidget *>(ObraLbl), static_cast<QWidget *>(ObraCombo), static_cast<QWidget *>(SeleccionBtn),
                       static_cast<QWidget *>(DenomLbl), static_cast<QWidget *>(AceptarBtn)})
        w->setEnabled(hay);
}

// Replaces m_obras and the combo's items in one go, which keeps their indexes equal. A folder with
// two works leaves two items and the first one current; a folder with none leaves an empty combo
// at -1.
void TFrmImportaOld::UbicacionExit()
{
    m_obras = works::ObrasVersionAnterior(UbicacionEdt->text().trimmed());
    // clear() and the first addItem change the current index and would call obraCambiada while the
    // combo and m_obras do not match yet.
    QSignalBlocker quiet(ObraCombo);
    ObraCombo->clear();
    for (const works::ObraVersionAnterior &o : m_obras)
        ObraCombo->addItem(o.nump);
    ObraCombo->setCurrentIndex(m_obras.empty() ? -1 : 0);
    // The signals were blocked above, so the name label is brought up to date by this direct call.
    obraCambiada();
}

// The range test covers index -1, when no works is listed, and blanks the label then.
void TFrmImportaOld::obraCambiada()
{
    const int i = ObraCombo->currentIndex();
    DenomLbl->setText(i >= 0 && i < int(m_obras.size()) ? m_obras[size_t(i)].denom : QString());
}

void TFrmImportaOld::SeleccionaObra()
{
    // The list may be empty because the folder has not been read yet, so it is read once more
    // before the chooser opens.
    if (m_obras.empty())
        UbicacionExit();
    const int i = EligeObra ? EligeObra(m_obras, this) : -1;
    // A cancel leaves the combo alone. Otherwise the change of index raises the combo's signal,
    // and obraCambiada updates the name.
    if (i >= 0 && i < ObraCombo->count())
        ObraCombo->setCurrentIndex(i);
}

// Runs the ticked parts in a fixed order, the card before the budget, with the folder and number
// read once so that both parts work on the same source.
void TFrmImportaOld::AceptarClick()
{
    // This method is public and can be called without the button, so the permission is checked
    // here as well.
    if (!widgets::Require(this, data::Operacion::Anadir))
        return;
    const QString carpeta = UbicacionEdt->text().trimmed();
    const QString nump = ObraCombo->currentText().trimmed();
    // Each part stops on its own (missing table, No, a refusal) and the other still runs.
    auto sinTabla = [this](works::Importacion r) {
        // Any other result passes without a message from this window.
        if (r != works::Importacion::SinTabla)
            return;
        QApplication::beep();
        data::prompt().error(QStringLiteral("La ruta no Existe o bien es incorrecta. Cambie la ruta del programa \r\n"
                                            "antiguo e inténtelo de nuevo."));
        UbicacionEdt->setFocus();
    };
    if (FichaChk->isChecked())
        RunDataAction([&] { sinTabla(works::ImportaFichaVersionAnterior(m_general, m_dm, carpeta, nump)); });
    if (PresupuestoChk->isChecked()) {
        // It lives outside the lambda, so an exception leaving the lambda would not release it;
        // the catch block does that before RunDataAction gets the error.
        std::optional<HourglassGuard> wait;   // once the question is answered
        RunDataAction([&] {
            try {
                sinTabla(works::ImportaPresupuestoVersionAnterior(m_dm, carpeta, nump, [&](int hechas, int total) {
                    // The progress callback runs many times; the cursor is set on the first call
                    // and kept after that.
                    if (!wait)
                        wait.emplace();
                    // A maximum of 0 would turn the bar into a busy indicator, so a total of 0 is
                    // shown as a range of 0 to 1.
                    Progreso->setMaximum(std::max(1, total));
                    Progreso->setValue(hechas);
                    // Lets the bar repaint during the import. User input is held back, so a click
                    // on Accept or Cancel cannot re-enter this method halfway through.
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                }));
            } catch (...) {
                wait.reset();   // the error is shown with the normal cursor
                // Rethrown unchanged, so RunDataAction still sees the original error.
                throw;
            }
        });
    }
    accept();
}

// Blocks until the window closes. The result of exec() is not handed back, so a caller cannot tell
// an import from a cancel.
void MuestraImportaOld(TDMGeneral &general, TDMObra &dm, QWidget *parent)
{
    TFrmImportaOld f(general, dm, parent);
    f.exec();
}
