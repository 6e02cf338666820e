#include "works/ui/TFrmRecalculaPresup.h"

#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "works/TDMObraRecalculo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

void TListaPresupuestos::Rellena()
{
    const QString actual = currentText();
    clear();
    if (Entradas)
        addItems(Entradas());
    const int i = findText(actual);
    // Nothing chosen stands for every budget of the works.
    setCurrentIndex(i);
}

void TListaPresupuestos::showPopup()
{
    Rellena();
    QComboBox::showPopup();
}

namespace {

// A works folder is one folder name under the data root: never the root itself nor a path.
bool carpetaValida(const QString &ubicacion)
{
    return !ubicacion.isEmpty() && ubicacion != QLatin1String(".") && ubicacion != QLatin1String("..")
        && !ubicacion.contains(QLatin1Char('/')) && !ubicacion.contains(QLatin1Char('\\'));
}

} // namespace

TFrmRecalculaPresup::TFrmRecalculaPresup(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Recálculo Presupuestos"));
    setObjectName(QStringLiteral("FrmRecalculaPresup"));

    BuscaObraAjuste = new QComboBox(this);
    BuscaObraAjuste->setEditable(true);
    BuscaObraAjuste->setInsertPolicy(QComboBox::NoInsert);
    BuscaObraAjuste->setMinimumContentsLength(10);
    {
        data::Dataset &obras = *dm.ObrasAux;
        data::CursorGuard keep(obras);
        obras.setFiltered(false);
        obras.cancelRange();
        for (obras.first(); !obras.eof(); obras.next())
            BuscaObraAjuste->addItem(obras.fieldByName(QStringLiteral("NUMP")).asString().trimmed());
    }
    BuscaObraAjuste->lineEdit()->setInputMask(QStringLiteral("###/####"));
    BuscaObraBtn = new QToolButton(this);
    BuscaObraBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BuscaObraBtn->setToolTip(QStringLiteral("Buscar Obras (F3)"));
    NombreObra = new QLabel(this);
    auto *obraLbl = new QLabel(QStringLiteral("&Obra"), this);
    obraLbl->setBuddy(BuscaObraAjuste);

    PresupCombo = new TListaPresupuestos(this);
    PresupCombo->setMinimumContentsLength(40);
    PresupCombo->setEnabled(false);
    PresupCombo->Entradas = [this] { return m_carpeta.isEmpty() ? QStringList() : works::PresupuestosRecalculables(m_carpeta); };
    auto *presLbl = new QLabel(QStringLiteral("Presupuesto "), this);
    presLbl->setBuddy(PresupCombo);

    auto *opciones = new QGroupBox(QStringLiteral(" Opciones "), this);
    ManoObraChk = new QCheckBox(QStringLiteral("Recalcular Mediciones "), opciones);
    ManoObraChk->setChecked(true);
    // Recalculating prices would write nothing: the option is not offered.
    MaterialesChk = new QCheckBox(QStringLiteral("Recalcular Precios "), opciones);
    MaterialesChk->setChecked(true);
    MaterialesChk->setVisible(false);
    auto *ol = new QVBoxLayout(opciones);
    ol->addWidget(ManoObraChk);
    ol->addWidget(MaterialesChk);

    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    AceptarBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);

    auto *grid = new QGridLayout;
    auto *obraRow = new QHBoxLayout;
    obraRow->addWidget(BuscaObraAjuste);
    obraRow->addWidget(BuscaObraBtn);
    obraRow->addWidget(NombreObra, 1);
    grid->addWidget(obraLbl, 0, 0);
    grid->addLayout(obraRow, 0, 1);
    grid->addWidget(presLbl, 1, 0);
    grid->addWidget(PresupCombo, 1, 1);
    grid->addWidget(opciones, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttons);

    connect(BuscaObraAjuste, &QComboBox::currentTextChanged, this, [this] { BuscaObraAjusteChange(); });
    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] { BuscaObraAjusteCustomDlg(); });
    connect(PresupCombo, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        AceptarBtn->setEnabled(!m_carpeta.isEmpty() && !text.isEmpty());
    });
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { AceptarBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    BuscaObraAjuste->setEditText(dm.ObraActual.trimmed());
    BuscaObraAjusteChange();
}

void TFrmRecalculaPresup::BuscaObraAjusteChange()
{
    PresupCombo->setEnabled(false);
    m_carpeta.clear();
    NombreObra->clear();
    const QString code = BuscaObraAjuste->currentText().trimmed();
    if (code.isEmpty() || code == QLatin1String("/")) {
        AceptarBtn->setEnabled(false);
        return;
    }
    data::Dataset &obras = *m_dm.ObrasAux;
    data::CursorGuard keep(obras);
    obras.setFiltered(false);
    obras.cancelRange();
    if (!obras.locate(QStringLiteral("NUMP"), {code})) {
        AceptarBtn->setEnabled(false);
        return;
    }
    NombreObra->setText(obras.fieldByName(QStringLiteral("DENOM")).asString().trimmed());
    const QString ubicacion = obras.fieldByName(QStringLiteral("UBICACION")).asString().trimmed();
    if (!carpetaValida(ubicacion)) {
        AceptarBtn->setEnabled(false);
        return;
    }
    m_carpeta = core::AddBackslash(m_dm.CarpetaObras) + ubicacion;
    PresupCombo->setEnabled(true);
    PresupCombo->Rellena();
    AceptarBtn->setEnabled(true);
}

void TFrmRecalculaPresup::BuscaObraAjusteCustomDlg()
{
    if (m_dm.ObrasAux->isEmpty()) {
        data::prompt().message(data::MessageKind::Warning, data::caption::ErrorDatos,
                               QStringLiteral("El Fichero de Obras está Vacio"), data::Buttons::Ok);
        return;
    }
    const QVariant code = BuscaCodigo(this, QStringLiteral("Búsqueda de Obras"), *m_dm.ObrasAux,
                                      {GridColumn(QStringLiteral("NUMP"), 10), GridColumn(QStringLiteral("DENOM"), 50)},
                                      QStringLiteral("NUMP"), QStringLiteral("NUMP"));
    if (code.isValid())
        BuscaObraAjuste->setEditText(code.toString().trimmed());
    BuscaObraAjuste->setFocus();
}

void TFrmRecalculaPresup::AceptarBtnClick()
{
    if (m_carpeta.isEmpty())
        return;
    works::OpcionesRecalculo opciones;
    opciones.mediciones = ManoObraChk->isChecked();
    opciones.precios = MaterialesChk->isChecked();
    const QString codigo = BuscaObraAjuste->currentText().trimmed();
    // A budget not chosen means every budget of the works.
    const QString entrada = PresupCombo->currentText();
    RunDataAction([&] { works::RecalculaPresup(m_carpeta, codigo, entrada, opciones); });
    accept();
}

void TFrmRecalculaPresup::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3) {
        BuscaObraAjusteCustomDlg();
        return;
    }
    QDialog::keyPressEvent(e);
}
