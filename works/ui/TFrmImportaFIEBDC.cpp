/*
 * Asks for a FIEBDC file and some options, reads the budget in it and writes it into the tables of
 * a works. Button1Click drives the whole run: it checks the permission and the file name, opens
 * the tables, reads, works out the price decimals, imports and reports. CodigoObra names the works
 * that receives the budget and has to be set before the button is used, as MuestraImportaFIEBDC
 * does. The tables are created once on the data module's database and kept with the dialog, so
 * that module must outlive it.
 */
#include "works/ui/TFrmImportaFIEBDC.h"

#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Table.h"
#include "widgets/HourglassGuard.h"
#include "widgets/MessageBox.h"
#include "works/FiebdcReader.h"
#include "works/TDMObra.h"
#include "widgets/WindowAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's bar and text follow the reading and the writing; no cancel (the rows written
// so far would make half a budget).
class WindowProgress : public data::Progress {
public:
    WindowProgress(QProgressBar *bar, QLabel *label) : m_bar(bar), m_label(label) {}
    // The maximum is kept at 1 or more, because a QProgressBar whose range is 0 to 0 turns into a
    // busy indicator and shows no progress.
    void setMaximum(int maximum) override
    {
        m_bar->setMaximum(std::max(maximum, 1));
        m_bar->setValue(0);
        // Painted at once: the import runs inside the click handler, so an ordinary update would
        // wait for the event loop.
        m_bar->repaint();
    }
    void setPosition(int position) override
    {
        // QProgressBar ignores a value outside its range. Clamping makes position 120 of 100 show
        // a full bar instead of leaving it where it was.
        m_bar->setValue(std::min(position, m_bar->maximum()));
        m_bar->repaint();
    }
    void setText(const QString &text) override
    {
        m_label->setText(text);
        m_label->repaint();
    }
    bool cancelled() override { return false; }

private:
    QProgressBar *m_bar;
    QLabel *m_label;
};

} // namespace

TFrmImportaFIEBDC::TFrmImportaFIEBDC(TDMObra &dmObra, QWidget *parent) : QDialog(parent), m_dm(dmObra)
{
    setObjectName(QStringLiteral("FrmImportaFIEBDC"));
    setWindowTitle(QStringLiteral("Importación FIEBDC"));

    FilenameEdit1 = new QLineEdit(this);
    FilenameEdit1->setObjectName(QStringLiteral("FilenameEdit1"));
    FilenameBtn = new QToolButton(this);
    FilenameBtn->setObjectName(QStringLiteral("FilenameBtn"));
    FilenameBtn->setText(QStringLiteral("..."));
    connect(FilenameBtn, &QToolButton::clicked, this, &TFrmImportaFIEBDC::EligeFichero);

    CabeceraPanel = new QLabel(this);
    CabeceraPanel->setObjectName(QStringLiteral("CabeceraPanel"));
    CabeceraPanel->setFrameShape(QFrame::Panel);
    CabeceraPanel->setFrameShadow(QFrame::Sunken);
    // Reserves the height of two lines, since the panel is empty until a file has been read.
    CabeceraPanel->setMinimumHeight(CabeceraPanel->fontMetrics().height() * 2);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);

    TipPreuCombo = new QComboBox(this);
    TipPreuCombo->setObjectName(QStringLiteral("TipPreuCombo"));
    // The order matters: Opciones casts the index straight to FiebdcTipoPrecio, so entries here
    // and values there must change together.
    TipPreuCombo->addItems({QStringLiteral("Precio de Presupuesto"), QStringLiteral("Precio de Coste"),
                            QStringLiteral("Ambos")});
    TipPreuCombo->setCurrentIndex(0);

    auto check = [this](QCheckBox *&c, const char *name, const QString &caption) {
        c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(true);
    };
    check(DetMedChk, "DetMedChk", QStringLiteral("Importar Medición Detallada"));
    check(NuevoPresupChk, "NuevoPresupChk", QStringLiteral("Añadir nuevo Presupuesto"));
    check(DescompChk, "DescompChk", QStringLiteral("Importar Descompuestos"));

    Button1 = new QPushButton(QStringLiteral("&Importar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // It writes a budget into the works.
    widgets::GuardButton(Button1, data::Operacion::Anadir);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    auto *file = new QHBoxLayout;
    file->addWidget(FilenameEdit1, 1);
    file->addWidget(FilenameBtn);

    auto *options = new QFormLayout;
    options->addRow(QStringLiteral("Importar a"), TipPreuCombo);
    options->addRow(DetMedChk);
    options->addRow(NuevoPresupChk);
    options->addRow(DescompChk);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);

    auto *main = new QVBoxLayout(this);
    main->addLayout(file);
    main->addWidget(CabeceraPanel);
    main->addLayout(options);
    main->addWidget(Label2);
    main->addWidget(ProgressBar1);
    main->addLayout(buttons);
    resize(520, sizeHint().height());
}

// Defaulted here, where FiebdcImportTables is a complete type, as destroying m_tables requires.
TFrmImportaFIEBDC::~TFrmImportaFIEBDC() = default;

// Runs at every showing, not just the first, so FormActivate has to bear being repeated.
void TFrmImportaFIEBDC::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormActivate();
}

// Creates the tables on the first call only, but opens them on each one. Button1Click calls it
// too, so an import does not depend on the window having been shown.
void TFrmImportaFIEBDC::FormActivate()
{
    if (!m_tables)
        m_tables = std::make_unique<works::FiebdcImportTables>(*m_dm.DBObra);
    m_tables->open();
}

void TFrmImportaFIEBDC::EligeFichero()
{
    // Starts from the path already in the box; cancelling leaves that text as it was.
    QFileDialog dialog(this, QString(), FilenameEdit1->text(), QStringLiteral("Ficheros FIEBDC (*.bc3)"));
    dialog.setDefaultSuffix(QStringLiteral("bc3"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        FilenameEdit1->setText(dialog.selectedFiles().first());
}

works::FiebdcImportOptions TFrmImportaFIEBDC::Opciones() const
{
    works::FiebdcImportOptions o;
    // An empty selection has index -1, which the clamp turns into 0, the first price type, so the
    // cast stays within the three entries.
    o.importarA = static_cast<works::FiebdcTipoPrecio>(std::clamp(TipPreuCombo->currentIndex(), 0, 2));
    o.medicionDetallada = DetMedChk->isChecked();
    o.nuevoPresupuesto = NuevoPresupChk->isChecked();
    o.descompuestos = DescompChk->isChecked();
    // Provisional value: Button1Click replaces it with the decimals of the budget being written.
    o.decimalesPrecio = m_dm.DecPrecio;   // the budget's own, once its number is known
    return o;
}

// Gets the decimals by making numPre the module's current budget for the length of one call to
// Decimales, then putting the old one back. PresupActual belongs to the shared data module, so it
// must not be left pointing at the imported budget.
int TFrmImportaFIEBDC::decimalesPrecio(const QString &numPre)
{
    // The budget editor rounds the unit prices of a budget with that budget's decimals, read
    // when it shows the budget: the import's total is checked with the same ones.
    data::Table &cards = *m_dm.FitObra;
    if (cards.editing())
        return m_dm.DecPrecio;   // a card being typed is not moved
    // The position is noted before the call and restored after it, so the user's current card
    // stays current. It is skipped when the table is not active or the bookmark no longer holds.
    const data::Bookmark card = cards.active() ? cards.bookmark() : data::Bookmark();
    const QString antes = m_dm.PresupActual;
    m_dm.PresupActual = numPre;
    const int d = m_dm.Decimales(2);
    m_dm.PresupActual = antes;
    if (card && cards.active() && cards.bookmarkValid(card))
        cards.gotoBookmark(card);
    return d;
}

QString TFrmImportaFIEBDC::Resultado(const works::FiebdcImportResult &r)
{
    const QString total = data::FormatFloat(QStringLiteral("###,###,##0.00"), r.importedTotal);
    if (r.warnings.isEmpty())
        return QStringLiteral("Proceso de Importación realizado correctamente\n\nTotal del presupuesto importado: ") +
               total;
    QString texto = QStringLiteral("Proceso de Importación realizado con avisos\n\n");
    // The warning on the total names it already.
    if (!r.totalDiffers)
        texto += QStringLiteral("Total del presupuesto importado: ") + total + QStringLiteral("\n\n");
    // At most 20 warnings are listed, to keep the box readable. With 23, the first 20 appear,
    // followed by a line saying there are 3 more.
    QStringList shown = r.warnings.mid(0, 20);
    if (r.warnings.size() > shown.size())
        shown << QStringLiteral("... y %1 avisos más").arg(r.warnings.size() - shown.size());
    return texto + shown.join(QLatin1Char('\n'));
}

// Returns true only when the import has run to the end. Each false leaves the dialog open, so the
// user can correct the file name or try again.
bool TFrmImportaFIEBDC::Button1Click()
{
    // Asked here as well as on the button, so that a call not made through a click meets the same
    // check.
    if (!widgets::Require(this, data::Operacion::Anadir))
        return false;
    const QString fileName = FilenameEdit1->text().trimmed();
    if (fileName.isEmpty()) {
        MessageBox::Error(QStringLiteral("No se ha seleccionado ningún fichero FIEBDC para importar"));
        return false;
    }
    FormActivate();
    works::FiebdcImportResult result;
    {
        // The block ends before the outcome is shown, so the wait cursor is gone by the time that
        // box opens.
        HourglassGuard hourglass;
        WindowProgress progress(ProgressBar1, Label2);
        try {
            // The whole file is read before the import starts, and the reader is not given the
            // tables, so a DataError raised while reading leaves them unwritten.
            const FiebdcBudget b = FiebdcReader::ReadFile(fileName, &progress);
            CabeceraPanel->setText(works::FiebdcCabecera(b));
            works::FiebdcImportOptions options = Opciones();
            // The decimals depend on the budget number, and the number on whether a new budget was
            // asked for. That is why this comes after Opciones and before the import, which needs
            // the final value.
            options.decimalesPrecio =
                decimalesPrecio(works::FiebdcNumeroPresupuesto(*m_tables, options.nuevoPresupuesto));
            result = works::ImportaPresupuestoFIEBDC(*m_tables, CodigoObra, b, options, &progress);
        } catch (const data::DataError &e) {
            // Released by hand because the message box opens inside the block, while the guard is
            // still alive.
            hourglass.Release();
            Label2->clear();
            MessageBox::Error(e.message());
            return false;
        }
        // The window's datasets show what is in the tables now.
        m_tables->close();
        m_tables->open();
    }
    // Done is done: the bar ends full whatever the steps of the reading and writing added up to.
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar1->repaint();
    // One box, once every check is done: the outcome, the total the budget now shows and what
    // the file had that did not come in as it was.
    if (result.warnings.isEmpty())
        MessageBox::Information(Resultado(result));
    else
        MessageBox::Warning(Resultado(result));
    // Warnings do not keep the dialog open: Accepted means the import was carried out, not that
    // everything came in unchanged.
    accept();
    return true;
}

// The code is set before exec(), since the button may be pressed as soon as the window is up.
// False covers both a window closed without importing and one closed after a failed attempt.
bool MuestraImportaFIEBDC(TDMObra &dmObra, const QString &codigoObra, QWidget *parent)
{
    TFrmImportaFIEBDC f(dmObra, parent);
    f.CodigoObra = codigoObra;
    return f.exec() == QDialog::Accepted;
}
