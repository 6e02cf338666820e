/*
 * Collects one works, or the choice of all active ones, plus a date range, and passes them to the
 * warehouse rules, which recalculate the documents. Signals between the works box and the check
 * box keep the two choices from being made together. Accepting passes the Modificar permission
 * first, then Ejecuta, which checks the works through compruebaObra, asks for confirmation and
 * runs the rules under a progress display. The dialog closes as accepted only when that run
 * succeeded, and otherwise stays open for another try.
 */
#include "purchasing/ui/TFrmRecDocAlmacen.h"

#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "purchasing/ReglasAlmacen.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
#include "works/ui/EligeObra.h"
#include "widgets/WindowAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrmRecDocAlmacen::TFrmRecDocAlmacen(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmRecDocAlmacen"));
    setWindowTitle(QStringLiteral("Recálculo de Documentos de Almacén"));
    ObraEdt = new QComboBox(this);
    works::LlenaCodigosObra(*ObraEdt, dm);
    // Filling the box may leave a works selected, so selection and text are both cleared. The user
    // has to name a works before anything can be recalculated for it.
    ObraEdt->setCurrentIndex(-1);
    ObraEdt->setEditText(QString());
    BuscaObraBtn = works::BotonBuscaObras(this);
    NombreObraLbl = new QLabel(this);
    NombreObraLbl->setMinimumWidth(260);
    auto *lay = new QVBoxLayout(this);
    widgets::FormRows obra(nullptr, this);
    widgets::CodeRow caja;
    caja.label = QStringLiteral("&Obra : ");
    caja.box = ObraEdt;
    caja.after = {BuscaObraBtn, NombreObraLbl};
    obra.AddCode(caja);
    lay->addLayout(obra.Grid());
    TodasChk = new QCheckBox(QStringLiteral("Actualizar Todas las Obras Activas"), this);
    lay->addWidget(TodasChk);
    // An empty date box stands for the widest range.
    auto *fechas = new QGroupBox(QStringLiteral(" Intervalo de Fechas "), this);
    widgets::FormRows intervalo(nullptr, fechas, new QGridLayout(fechas));
    const widgets::DateInterval i = intervalo.AddDateInterval(QStringLiteral("Desde"), QStringLiteral("Hasta"));
    DesdeEdt = i.from.edit;
    HastaEdt = i.to.edit;
    lay->addWidget(fechas);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(AceptarBtn);
    b->addWidget(CancelarBtn);
    lay->addLayout(b);

    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] {
        works::BuscaCodigoObra(this, *ObraEdt, m_dm);
        compruebaObra();
    });
    // All works can be ticked only while no single works is named. A lone "/" counts as no works
    // here, just as it does in compruebaObra.
    connect(ObraEdt, &QComboBox::editTextChanged, this, [this](const QString &t) {
        const QString c = t.trimmed();
        TodasChk->setEnabled(c.isEmpty() || c == QLatin1String("/"));
    });
    connect(ObraEdt->lineEdit(), &QLineEdit::editingFinished, this, [this] { compruebaObra(); });
    // Ticking locks the works box and its search button, so the text stays empty or "/" for as
    // long as the box is ticked.
    connect(TodasChk, &QCheckBox::toggled, this, [this](bool on) {
        ObraEdt->setEnabled(!on);
        BuscaObraBtn->setEnabled(!on);
    });
    // It rewrites the warehouse documents' figures.
    widgets::GuardButton(AceptarBtn, data::Operacion::Modificar);
    // Require tests the permission again at the click, before Ejecuta can ask or change anything.
    // When Ejecuta returns false the dialog stays open with its values.
    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        if (widgets::Require(this, data::Operacion::Modificar) && Ejecuta())
            accept();
    });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Tells whether there is a valid choice and shows the works' name beside its code. With all works
// ticked the code is not looked at. An empty code or "/" clears the name and returns false without
// a message, while an unknown code gives an error and puts the focus back in the box.
bool TFrmRecDocAlmacen::compruebaObra()
{
    if (TodasChk->isChecked())
        return true;
    const QString codigo = ObraEdt->currentText().trimmed();
    if (codigo.isEmpty() || codigo == QLatin1String("/")) {
        NombreObraLbl->clear();
        return false;
    }
    const QVariant nombre = m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {codigo}, QStringLiteral("DENOM"));
    if (!nombre.isValid() || nombre.isNull()) {
        data::prompt().error(QStringLiteral("La obra ") + codigo + QStringLiteral(" no existe"), data::caption::ErrorDatos);
        ObraEdt->setFocus();
        return false;
    }
    NombreObraLbl->setText(nombre.toString().trimmed());
    return true;
}

bool TFrmRecDocAlmacen::Ejecuta()
{
    const bool todas = TodasChk->isChecked();
    if (!todas && !compruebaObra())
        return false;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder al recálculo ?")))
        return false;
    auto *reglas = purchasing::ReglasDeAlmacen(m_dm);
    if (!reglas)
        return false;
    // A date box standing at its minimum date is the empty one, and becomes a null QDate, meaning
    // no limit on that side. With Desde empty and Hasta at 31 March, the rules receive a null
    // start and 31 March as the end.
    const QDate desde = DesdeEdt->date() == DesdeEdt->minimumDate() ? QDate() : DesdeEdt->date();
    const QDate hasta = HastaEdt->date() == HastaEdt->minimumDate() ? QDate() : HastaEdt->date();
    bool hecho = false;
    {
        // The inner block ends the progress display before the closing message appears. The
        // display may be null, so its text is set only after a test, and the rules receive the
        // bare pointer, null included.
        auto barra = data::prompt().beginProgress(QStringLiteral("Recalculo de Documentos"), 0);
        if (barra)
            barra->setText(QStringLiteral("Recalculando Documentos de Almacén..."));
        hecho = RunDataAction([&] {
            data::ControlsGuard quiet(*m_dm.CabExistencias);
            reglas->RecalculaDocumentos(ObraEdt->currentText().trimmed(), todas, desde, hasta, barra.get());
        });
    }
    if (hecho)
        data::prompt().inform(QStringLiteral("Proceso de recálculo realizado correctamente"));
    // Runs after a failed recalculation too, because some rows may have been rewritten before it
    // stopped. Datasets that are closed or in the middle of an edit are left alone, so the refresh
    // does not disturb what the user is typing.
    for (data::Dataset *d : {static_cast<data::Dataset *>(m_dm.DetExistencias), static_cast<data::Dataset *>(m_dm.Partes)})
        if (d && d->active() && !d->editing())
            d->refresh();
    return hecho;
}

namespace purchasing {

void MuestraRecDocAlmacen(QWidget *parent, TDMGeneral &dm)
{
    TFrmRecDocAlmacen dlg(dm, parent);
    dlg.exec();
}

} // namespace purchasing
