/*
 * Presents the family and subfamily tables as two MDI windows built on one common list class. The
 * base class lays out the grid, the order box and the status bar over a dataset it is handed, and
 * turns key presses into dataset actions run through RunDataAction. The family window also
 * installs a callback that puts the grid cursor on a new row's code. The functions at the end open
 * the windows through global guarded pointers.
 */
#include "purchasing/ui/TFrmFamilias.h"
#include "core/ui/BarraEstadoDatos.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "purchasing/MaterialRules.h"
#include "core/ui/CamposFicha.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TFrmFamilias> FrmFamilias;
QPointer<TFrmSubFamilias> FrmSubFamilias;

TFrmListaCodigos::TFrmListaCodigos(TDMGeneral &dm, data::Dataset *ds, const QString &caption, const QString &tituloCodigo,
                                   int anchoCodigo, const QString &tituloDesc, const QStringList &ordenes, QWidget *parent)
    : TMdiChild(parent), m_dm(dm), m_ds(ds)
{
    setWindowTitle(caption);
    Grid = new DBGrid(this);
    GridColumn codi(QStringLiteral("CODI"), anchoCodigo);
    codi.title = tituloCodigo;
    GridColumn desc(QStringLiteral("DESC"), 60);
    desc.title = tituloDesc;
    Grid->SetDesignColumns({codi, desc});
    Grid->SetDataSource(ds);

    OrdenCombo = new QComboBox(this);
    OrdenCombo->addItems(ordenes);
    auto *top = new QHBoxLayout;
    top->addWidget(Etiqueta(QStringLiteral("Criterio de Ordenación"), OrdenCombo, this));
    top->addWidget(OrdenCombo);
    top->addStretch();

    BarraEstado = new BarraEstadoDatos(ds, this);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Grid, 1);
    lay->addWidget(BarraEstado);

    connect(OrdenCombo, &QComboBox::activated, this, [this](int i) {
        // The first entry is the code order, whatever it is captioned.
        const QString campo = i == 0 ? QStringLiteral("CODI") : OrdenCombo->itemText(i);
        // A row being edited is settled before the order changes, since re-sorting under an open
        // edit could move away from it.
        RunDataAction([&] {
            m_ds->checkBrowseMode();
            m_ds->setIndexFieldNames(campo);
        });
        BarraEstado->Actualiza();
    });
    SetDataSource(ds);
    AddEditDataset(ds);
}

TFrmListaCodigos::~TFrmListaCodigos()
{
    // The dataset belongs to the general module and outlives the window, so grid and base class
    // let go of it here.
    Grid->SetDataSource(nullptr);
    SetDataSource(nullptr);
}

// Handled keys return without reaching the base class. Saving needs a row in edit and deleting
// needs a row at all; otherwise the key is swallowed without effect. Escape closes the window just
// when nothing is being edited, and otherwise goes on to the base class.
void TFrmListaCodigos::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_N) {
        RunDataAction([this] { m_ds->append(); });
        Grid->setFocus();
        return;
    }
    if (ctrl && e->key() == Qt::Key_G) {
        RunDataAction([this] {
            if (m_ds->editing())
                m_ds->post();
        });
        return;
    }
    if (ctrl && e->key() == Qt::Key_D) {
        RunDataAction([this] {
            if (!m_ds->isEmpty())
                m_ds->deleteRecord();
        });
        return;
    }
    if (e->key() == Qt::Key_Escape && !m_ds->editing()) {
        // Inside the MDI area the frame around this widget is what has to be closed.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

TFrmFamilias::TFrmFamilias(TDMGeneral &dm, QWidget *parent)
    : TFrmListaCodigos(dm, dm.Familias, QStringLiteral("Mantenimiento de Familias"), QStringLiteral("COD."), 4,
                       QStringLiteral("DESCRIPCION"), {QStringLiteral("COD."), QStringLiteral("DESC")}, parent)
{
    setObjectName(QStringLiteral("FrmFamilias"));
    // A new family starts on its code.
    purchasing::FamiliaNueva = [this] {
        // Once the new row is in the grid: the cursor stays on it.
        QTimer::singleShot(0, this, [this] {
            // This window is the timer's context object, so the queued call is dropped if the
            // window is destroyed first. A missing column or row gives a negative number and the
            // cursor stays put.
            const int c = Grid->Model()->ColumnOfField(QStringLiteral("CODI"));
            const int r = Grid->Model()->CurrentRow();
            if (c >= 0 && r >= 0)
                Grid->setCurrentIndex(Grid->model()->index(r, c));
        });
    };
}

TFrmFamilias::~TFrmFamilias()
{
    // The callback captures this window and must not outlive it.
    purchasing::FamiliaNueva = nullptr;
}

TFrmSubFamilias::TFrmSubFamilias(TDMGeneral &dm, QWidget *parent)
    : TFrmListaCodigos(dm, dm.SubFamilias, QStringLiteral("Mantenimiento de Subfamilias"), QStringLiteral("CODI"), 3,
                       QStringLiteral("SUBFAMILIA"), {QStringLiteral("CODI"), QStringLiteral("DESC")}, parent)
{
    setObjectName(QStringLiteral("FrmSubFamilias"));
}

namespace purchasing {

TFrmFamilias *MuestraFamilias(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard wait;
    // The guarded pointer turns null by itself when the window is destroyed, so it cannot be left
    // dangling.
    return ShowMdiChild(area, FrmFamilias, dm);
}

TFrmSubFamilias *MuestraSubFamilias(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard wait;
    return ShowMdiChild(area, FrmSubFamilias, dm);
}

} // namespace purchasing
