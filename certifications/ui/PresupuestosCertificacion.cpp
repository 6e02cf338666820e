/*
 * Fills the budget selector, runs the budget search and builds the read-only widgets and columns
 * for the windows that work on a budget's certifications. The combo's item data, the first four
 * characters of NUMPRE, ties the functions together: CargaPresupuestos stores it, and both the
 * initial choice and BuscaPresupuesto look a budget up by it.
 */
#include "certifications/ui/PresupuestosCertificacion.h"

#include "certifications/ui/TFrmCertific.h"
#include "data/Table.h"
#include "widgets/LookupDialog.h"
#include "works/TDMObra.h"

#include <QComboBox>
#include <QLabel>
#include <tuple>

namespace certifications {

void CargaPresupuestos(QComboBox &combo, works::TDMObra &obra)
{
    combo.clear();
    {
        // A table object of its own, so walking the budgets does not move the cursors the works
        // module shares with its windows.
        data::Table p(*obra.DBObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("ListaPresupuestos"));
        p.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        p.open();
        for (p.first(); !p.eof(); p.next())
            if (p.fieldByName(QStringLiteral("NIVEL")).asInteger() == 0)
                combo.addItem(p.fieldByName(QStringLiteral("DENOMPRE")).asString().trimmed(),
                              p.fieldByName(QStringLiteral("NUMPRE")).asString().left(4));
    }
    int i = 0;
    if (FrmCertific && FrmCertific->DMObra() == &obra && obra.Certific->active() && !obra.Certific->isEmpty()) {
        const int j = combo.findData(obra.Certific->fieldByName(QStringLiteral("NUMPRE")).asString().left(4));
        if (j >= 0)
            i = j;
    }
    // An empty combo gets index -1, no selection, instead of a row that does not exist.
    combo.setCurrentIndex(combo.count() ? i : -1);
}

// Returns false only when the search was cancelled. A chosen budget that was already current, or
// is not in the combo, returns true with `cambiado` false: no change signal comes from the combo
// then, so the caller has to refresh by itself.
bool BuscaPresupuesto(QWidget *parent, works::TDMObra &obra, QComboBox &combo, bool &cambiado)
{
    cambiado = false;
    data::Table &lista = *obra.ListaPresup;
    if (!lista.active())
        lista.open();
    const QVariant v = BuscaCodigo(parent, QStringLiteral("Selección del Presupuesto"), lista,
                                   {GridColumn(QStringLiteral("NUMPRE"), 5), GridColumn(QStringLiteral("DENOMPRE"), 50)},
                                   QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"));
    if (!v.isValid())
        return false;
    const int i = combo.findData(v.toString().left(4));
    if (i >= 0 && i != combo.currentIndex()) {
        combo.setCurrentIndex(i);
        cambiado = true;
    }
    return true;
}

QLabel *EtiquetaValor(QWidget *parent, int minChars)
{
    auto *l = new QLabel(parent);
    l->setFrameShape(QFrame::StyledPanel);
    // Room for the average character width times minChars, plus 8 pixels for the frame and
    // margins.
    l->setMinimumWidth(l->fontMetrics().averageCharWidth() * minChars + 8);
    return l;
}

QList<GridColumn> ColumnasResumenCert(bool conFactura)
{
    QList<GridColumn> cols;
    for (const auto &[f, titulo, ancho] : {std::tuple{"NUMCERT", "NUM.", 5}, std::tuple{"IMPORT", "IMPORTE", 14},
                                          std::tuple{"TOTACUM", "TOTAL A ORIGEN", 16}, std::tuple{"DATA", "FECHA", 12},
                                          std::tuple{"EMIT", "EMT", 4}, std::tuple{"LIQ", "LIQ", 4}}) {
        GridColumn c(QLatin1String(f), ancho);
        c.title = QString::fromUtf8(titulo);
        c.readOnly = true;
        // These two are shown as check boxes; the rest as text.
        c.checkBox = QLatin1String(f) == QLatin1String("EMIT") || QLatin1String(f) == QLatin1String("LIQ");
        cols << c;
    }
    if (conFactura) {
        GridColumn numFact(QStringLiteral("NUMFACT"), 14);
        numFact.title = QStringLiteral("N. FACTURA");
        numFact.readOnly = true;
        cols << numFact;
    }
    return cols;
}

} // namespace certifications
