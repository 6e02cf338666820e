/*
 * Shows the price list of one material by supplier, with the material's main supplier above it and
 * supply totals for the current row below. The material comes from the current record of
 * Materiales and the rows from PreciosProveedor, both owned by the shared data module, so moving
 * either dataset elsewhere moves this window too. Supplier codes are checked against
 * ProveedoresAux whether they are typed in the box or in the grid. The entry function positions
 * Materiales first, and the form then brings the list up to date and recomputes the totals as the
 * dataset reports changes.
 */
#include "purchasing/ui/TFrmPreusProveedor.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/SupplierRules.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolTip>
#include <QVBoxLayout>

// A QPointer turns null by itself when the form is destroyed, so a closed window leaves no
// dangling global.
QPointer<TFrmPreusProveedor> FrmPreusProveedor;

namespace {

// Gives an empty string both for a blank code and for one the register lacks. The code is trimmed
// but not padded, so a half-typed code is looked up exactly as it stands.
QString nombreProveedor(TDMGeneral &dm, const QString &codigo)
{
    if (codigo.trimmed().isEmpty())
        return {};
    const QVariant v = dm.ProveedoresAux->lookup(QStringLiteral("CODI"), {codigo.trimmed()}, QStringLiteral("NOM"));
    return v.isNull() || !v.isValid() ? QString() : v.toString().trimmed();
}

// Looks up CODI by itself, so a supplier with a blank name still counts as existing. Callers pass
// the code already padded.
bool existeProveedor(TDMGeneral &dm, const QString &codigo)
{
    const QVariant v = dm.ProveedoresAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("CODI"));
    return v.isValid() && !v.isNull();
}

const QColor kInfo(255, 255, 225);

} // namespace

// An empty `codigo` opens the window on whatever material is current and leaves the title alone.
// Otherwise Materiales is moved to that code, and the window is closed again if the code is not
// found.
bool MuestraPreciosProveedor(QMdiArea *area, TDMGeneral &dm, const QString &codigo)
{
    if (!area)
        return true;
    ShowMdiChild(area, FrmPreusProveedor, dm);
    data::Dataset &m = *dm.Materiales;
    const QString code = codigo.trimmed();
    // The search is skipped when the material is already current, which leaves the record and its
    // price rows where they are.
    if (!code.isEmpty() && (m.isEmpty() || m.fieldByName(QStringLiteral("CODI")).asString() != code)) {
        bool found = false;
        RunDataAction([&] {
            data::ControlsGuard controls(m);
            const QString index = m.indexName();
            const QString fields = m.indexFieldNames();
            // Any pending edit has to be settled before the index changes and the cursor moves.
            m.checkBrowseMode();
            m.setIndexFieldNames(QStringLiteral("CODI"));
            found = m.locate(QStringLiteral("CODI"), {code});
            // The caller's order is put back whether or not the code was found. A dataset is
            // ordered either by a named index or by a field list, so the name is restored if there
            // was one and the field list otherwise.
            if (!index.isEmpty())
                m.setIndexName(index);
            else
                m.setIndexFieldNames(fields);
        });
        // `found` starts as false, so an action that ends before the locate also lands here.
        if (!found) {
            QApplication::beep();
            data::prompt().error(QStringLiteral("El código de Material NO Existe"), data::caption::ErrorDatos);
            // The window was already opened above, so its MDI frame is closed. The function must
            // return straight after, because closing may destroy the form that the code below
            // uses.
            if (auto *sub = qobject_cast<QMdiSubWindow *>(FrmPreusProveedor->parentWidget()))
                sub->close();
            return true;
        }
        RunDataAction([&] { dm.PreciosProveedor->first(); });
    }
    if (!code.isEmpty())
        FrmPreusProveedor->setWindowTitle(QStringLiteral("Precios por Proveedor [") + code + QStringLiteral("-")
                                          + m.fieldByName(QStringLiteral("DESCRIPCIO")).asString() + QStringLiteral("]"));
    FrmPreusProveedor->FilaProveedorPrincipal();
    return true;
}

TFrmPreusProveedor::TFrmPreusProveedor(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Precios por Proveedor"));
    setObjectName(QStringLiteral("FrmPreusProveedor"));
    data::Dataset *pp = dm.PreciosProveedor;

    // Top: the material's main supplier.
    ProveedorEdt = new DBEdit(this);
    ProveedorEdt->SetDataSource(dm.Materiales);
    ProveedorEdt->SetDataField(QStringLiteral("CODPROV"));
    // Five characters is also the width that typed codes are padded to.
    ProveedorEdt->setMaxLength(5);
    ProveedorEdt->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    ProveedorEdt->setToolTip(QStringLiteral("F3: Búsqueda de Proveedor"));
    NomProveedorLbl = new QLabel(this);
    NomProveedorLbl->setAutoFillBackground(true);
    QPalette pal = NomProveedorLbl->palette();
    pal.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
    NomProveedorLbl->setPalette(pal);
    NomProveedorLbl->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 50);
    auto *top = new QHBoxLayout;
    auto *lbl = new QLabel(QStringLiteral("Proveedor Principal"), this);
    lbl->setBuddy(ProveedorEdt);
    top->addWidget(lbl);
    top->addWidget(ProveedorEdt);
    top->addWidget(NomProveedorLbl);
    top->addStretch();

    // Centre: the price list.
    PreciosGrd = new DBGrid(this);
    PreciosGrd->SetDataSource(pp);
    QList<GridColumn> cols = GridColumns({{"CODIPRO", 10, "CODIGO"},
                                          {"NOMPROVEEDOR", 41, "PROVEEDOR"},
                                          {"REFPRO", 18, "REFERENCIA"},
                                          {"PCOST", 12, "P.COSTE"},
                                          {"DTO", 6, "% DTO"},
                                          {"PNETO", 10, "P.NETO"},
                                          {"PVP", 12, "P.V.P."},
                                          {"DATA", 14, "FECHA"}});
    // The supplier name and the net price are shown but cannot be typed over; the other columns
    // stay editable.
    for (GridColumn &c : cols)
        c.readOnly = c.fieldName == QLatin1String("NOMPROVEEDOR") || c.fieldName == QLatin1String("PNETO");
    PreciosGrd->SetDesignColumns(ExistingColumns(cols, pp));
    PreciosGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("PreciosProveedor"));
    PreciosGrd->SetShowFooter(true);
    PreciosGrd->SetEditorButton(QStringLiteral("CODIPRO"), [this] { BuscaProveedorGrid(); });
    // Only leaving the CODIPRO cell triggers a check. The text is taken from the editor, as typed,
    // and not from the field.
    PreciosGrd->CellEditorExit = [this](const QString &field) {
        if (field == QLatin1String("CODIPRO"))
            ProveedorGridExit(PreciosGrd->LastEditorText());
    };
    // Runs for each painted cell, so it checks that Materiales is open and has a record before
    // reading CODPROV.
    PreciosGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &style) {
        if (f.isCalculated())
            style.background = kInfo;
        const QString principal = m_dm.Materiales->active() && !m_dm.Materiales->isEmpty()
                                      ? m_dm.Materiales->fieldByName(QStringLiteral("CODPROV")).asString().trimmed()
                                      : QString();
        // Without the empty check, a material with no main supplier would put rows with a blank
        // CODIPRO in bold.
        if (!principal.isEmpty() && f.dataSet().fieldByName(QStringLiteral("CODIPRO")).asString().trimmed() == principal)
            style.bold = true;
    };

    // Bottom: what the supplier of the row has supplied of the material.
    auto *band = new QGroupBox(QStringLiteral(" Suministros del Proveedor "), this);
    auto *bl = new QHBoxLayout(band);
    TotalUdsLbl = new QLabel(band);
    MedioCosteLbl = new QLabel(band);
    MedioVentaLbl = new QLabel(band);
    for (auto [caption, value] : {std::pair{"Total Ud. Suministradas : ", TotalUdsLbl}, std::pair{"Precio Medio de Coste :", MedioCosteLbl},
                                  std::pair{"Precio Medio de Venta :", MedioVentaLbl}}) {
        bl->addWidget(new QLabel(QString::fromUtf8(caption), band));
        value->setMinimumWidth(90);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bl->addWidget(value);
        bl->addSpacing(24);
    }
    bl->addStretch();

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(PreciosGrd, 1);
    lay->addWidget(band);

    connect(ProveedorEdt, &QLineEdit::textChanged, this, [this] { actualizaNombre(); });
    connect(ProveedorEdt, &QLineEdit::editingFinished, this, [this] { ProveedorEdtExit(); });
    // State and Record changes skip the totals, which need a query, while the supplier count in
    // the footer is renewed on every change and reads 0 when the dataset is closed.
    connect(pp, &data::Dataset::changed, this, [this](data::Dataset::Change ch) {
        if (ch != data::Dataset::Change::State && ch != data::Dataset::Change::Record)
            CalculaSuministros();
        PreciosGrd->Model()->SetFooterValue(QStringLiteral("NOMPROVEEDOR"),
                                            QStringLiteral("Suministradores : ")
                                                + QString::number(m_dm.PreciosProveedor->active() ? m_dm.PreciosProveedor->recordCount() : 0));
    });

    SetDataSource(pp);
    AddEditDataset(pp);
    actualizaNombre();
    FilaProveedorPrincipal();
    CalculaSuministros();
}

// Runs on every text change in the box. A blank box hides the label; an unknown code leaves it
// visible but without a name.
void TFrmPreusProveedor::actualizaNombre()
{
    const QString name = nombreProveedor(m_dm, ProveedorEdt->text());
    NomProveedorLbl->setText(QStringLiteral(" ") + name);
    NomProveedorLbl->setVisible(!ProveedorEdt->text().trimmed().isEmpty());
}

// Called on construction, on opening for a material and on each window activation, so it must bear
// being repeated. The refresh comes after the helper so that the grid shows whatever it stored.
// Focus goes to the supplier box only when that box has text.
void TFrmPreusProveedor::FilaProveedorPrincipal()
{
    RunDataAction([&] {
        purchasing::AseguraFilaProveedorPrincipal(m_dm);
        m_dm.PreciosProveedor->refresh();
    });
    if (!ProveedorEdt->text().trimmed().isEmpty())
        ProveedorEdt->setFocus();
    CalculaSuministros();
}

void TFrmPreusProveedor::CalculaSuministros()
{
    data::Dataset &pp = *m_dm.PreciosProveedor;
    purchasing::SuministrosMaterial s;
    // With the dataset closed, empty or being edited, `s` keeps its default values and the labels
    // show those instead of figures from another row.
    if (pp.active() && !pp.isEmpty() && !pp.editing())
        RunDataAction([&] {
            s = purchasing::SuministrosProveedorMaterial(m_dm, pp.fieldByName(QStringLiteral("CODIPRO")).asString(),
                                                         pp.fieldByName(QStringLiteral("CODMAT")).asString());
        });
    TotalUdsLbl->setText(data::Currency::fromDouble(s.unidades).toString());
    MedioCosteLbl->setText(s.mediaCoste.toString());
    MedioVentaLbl->setText(s.mediaVenta.toString());
}

// Checks the main supplier when the box is left. A blank box only clears the name and writes
// nothing here.
void TFrmPreusProveedor::ProveedorEdtExit()
{
    data::Dataset &m = *m_dm.Materiales;
    const QString text = ProveedorEdt->text().trimmed();
    if (text.isEmpty()) {
        NomProveedorLbl->clear();
        return;
    }
    // Padding comes before the check, so a short entry is compared in the five-character form.
    const QString code = core::PadZeros(text, 5);
    if (!existeProveedor(m_dm, code)) {
        data::prompt().error(QStringLiteral("El proveedor NO existe"), data::caption::ErrorDatos);
        // The box goes back to the supplier the material has.
        ProveedorEdt->setText(m.fieldByName(QStringLiteral("CODPROV")).asString());
        ProveedorEdt->setFocus();
        return;
    }
    // The field is written only if Materiales is already in an editing state; leaving the box does
    // not start an edit by itself.
    if (m.editing())
        RunDataAction([&] { m.fieldByName(QStringLiteral("CODPROV")).setAsString(code); });
    ProveedorEdt->setText(code);
    // Setting the same text again emits no textChanged, so the name is refreshed explicitly.
    actualizaNombre();
}

// Does the same check for the grid's CODIPRO cell. Nothing happens for a blank cell or when the
// row is not being edited, so merely passing through the column changes no data.
void TFrmPreusProveedor::ProveedorGridExit(const QString &text)
{
    data::Dataset &pp = *m_dm.PreciosProveedor;
    const QString typed = text.trimmed();
    if (typed.isEmpty() || !pp.editing())
        return;
    const QString code = core::PadZeros(typed, 5);
    if (!existeProveedor(m_dm, code)) {
        data::prompt().error(QStringLiteral("El codigo de proveedor no existe"), data::caption::ErrorDatos);
        // An unknown code is not kept: the row cannot be stored without a supplier.
        RunDataAction([&] { pp.fieldByName(QStringLiteral("CODIPRO")).clear(); });
        return;
    }
    // Replaces the typed text with the padded code.
    RunDataAction([&] { pp.fieldByName(QStringLiteral("CODIPRO")).setAsString(code); });
}

// Serves both the cell's button and F3 in the grid. An invalid result means nothing was chosen,
// and the row is then left untouched.
void TFrmPreusProveedor::BuscaProveedorGrid()
{
    const QVariant code = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedores"), *m_dm.ProveedoresAux,
                                      GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 80, "NOMBRE"}}), QStringLiteral("CODI"),
                                      QStringLiteral("NOM"));
    if (!code.isValid())
        return;
    data::Dataset &pp = *m_dm.PreciosProveedor;
    // The field can only be assigned in an editing state, so a row that was just being browsed is
    // put into edit first. The change is not posted here.
    RunDataAction([&] {
        if (!pp.editing())
            pp.edit();
        pp.fieldByName(QStringLiteral("CODIPRO")).setAsString(code.toString());
    });
}

// Qt passes a key press up to the parent when the focused child ignores it, which is how F3 from
// the box or the grid arrives here.
bool TFrmPreusProveedor::event(QEvent *e)
{
    // Another window may have changed the main supplier or the prices meanwhile, so the list is
    // renewed on return. The event still goes on to the base class.
    if (e->type() == QEvent::WindowActivate)
        FilaProveedorPrincipal();
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // F3 acts on Materiales from the supplier box and on the current price row from inside the
        // grid. The chosen code is stored without padding, since it comes straight from the
        // register.
        if (k->key() == Qt::Key_F3 && focusWidget() == ProveedorEdt) {
            const QVariant code = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedor"), *m_dm.ProveedoresAux,
                                              GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 50, "NOMBRE"}}), QStringLiteral("CODI"),
                                              QStringLiteral("NOM"));
            if (code.isValid()) {
                data::Dataset &m = *m_dm.Materiales;
                RunDataAction([&] {
                    if (!m.editing())
                        m.edit();
                    m.fieldByName(QStringLiteral("CODPROV")).setAsString(code.toString());
                });
                actualizaNombre();
            }
            // The key counts as handled even if the dialog was cancelled, so it goes no further.
            return true;
        }
        if (k->key() == Qt::Key_F3 && PreciosGrd->isAncestorOf(focusWidget())) {
            BuscaProveedorGrid();
            return true;
        }
    }
    return TMdiChild::event(e);
}
