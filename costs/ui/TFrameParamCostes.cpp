/*
 * Builds the parameter panel of a cost listing and answers for it: the two dates, the budget
 * number, and whether all the budgets count. The budgets sit in an in-memory table owned by the
 * frame; the host fills it, then CargaPresupuestos copies its rows into the combo. The label
 * beside the combo mirrors the number of the chosen item, and Presupuesto reads that label, not
 * the combo. A limit given to PonLimite is kept and written over the start date again at each
 * resize.
 */
#include "costs/ui/TFrameParamCostes.h"

#include "data/MemTable.h"
#include "reports/ui/TFrameListado.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFrameParamCostes::TFrameParamCostes(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameParamCostes"));
    // m_presup owns the table; LocPresupMem is only a plain pointer for the host, valid while the
    // frame lives.
    m_presup = std::make_unique<data::MemTable>(QStringLiteral("LocPresupMem"));
    LocPresupMem = m_presup.get();
    LocPresupMem->addField(QStringLiteral("DENOMPRE"), xbase::FieldType::Character, 120);
    LocPresupMem->addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
    LocPresupMem->addField(QStringLiteral("NOBRA"), xbase::FieldType::Character, 8);
    LocPresupMem->createTable();
    LocPresupMem->open();
    LocPresupMem->fieldByName(QStringLiteral("DENOMPRE")).setDisplayLabel(QStringLiteral("DENOMINACION"));
    LocPresupMem->fieldByName(QStringLiteral("NUMPRE")).setDisplayLabel(QStringLiteral("NUM."));
    LocPresupMem->fieldByName(QStringLiteral("NOBRA")).setVisible(false);

    auto *v = new QVBoxLayout(this);
    auto *fechas = new QGroupBox(QStringLiteral(" Fechas  "), this);
    widgets::FormRows filas(nullptr, fechas, new QGridLayout(fechas));
    FecIniEdt = filas.AddDate(QStringLiteral("Desde "), false, QDate()).edit;
    FecFinEdt = filas.BesideDate(QStringLiteral("Hasta"), false, QDate()).edit;
    v->addWidget(fechas);

    auto *obra = new QGroupBox(QStringLiteral(" Obra "), this);
    auto *og = new QGridLayout(obra);
    PresupuestoLbl = new QLabel(QStringLiteral("Presupuesto "), obra);
    NumPresupLbl = new QLabel(obra);
    NumPresupLbl->setMinimumWidth(fontMetrics().averageCharWidth() * 5);
    NumPresupCombo = new QComboBox(obra);
    NumPresupCombo->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    // Combo and button start disabled and wait for CargaPresupuestos to bring rows.
    NumPresupCombo->setEnabled(false);
    BuscaBtn = new QToolButton(obra);
    BuscaBtn->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    BuscaBtn->setToolTip(QStringLiteral("Selección del Presupuesto"));
    BuscaBtn->setEnabled(false);
    TodasObrasChk = new QCheckBox(QStringLiteral("Incluir todas las obras "), obra);
    og->addWidget(PresupuestoLbl, 0, 0);
    og->addWidget(NumPresupLbl, 0, 1);
    og->addWidget(NumPresupCombo, 0, 2);
    og->addWidget(BuscaBtn, 0, 3);
    og->addWidget(TodasObrasChk, 1, 0, 1, 4);
    og->setColumnStretch(2, 1);
    v->addWidget(obra);
    v->addStretch(1);

    // The budget number travels as the item's data. An index of -1 has no data, which gives an
    // empty label.
    connect(NumPresupCombo, &QComboBox::currentIndexChanged, this,
            [this] { NumPresupLbl->setText(NumPresupCombo->currentData().toString()); });
    connect(BuscaBtn, &QToolButton::clicked, this, [this] { BuscaPresupuesto(); });
    // clicked is not emitted by setChecked, so code that ticks the box must call TodasObrasClick
    // itself.
    connect(TodasObrasChk, &QCheckBox::clicked, this, [this] { TodasObrasClick(); });
}

// Defined here because the header only forward-declares MemTable, and unique_ptr needs the
// complete type to delete it.
TFrameParamCostes::~TFrameParamCostes() = default;

void TFrameParamCostes::CargaPresupuestos(const QString &numPresup)
{
    NumPresupCombo->clear();
    // Walking in NUMPRE order makes the default choice, index 0, the lowest number.
    LocPresupMem->setIndexFieldNames(QStringLiteral("NUMPRE"));
    int elegido = 0;
    for (LocPresupMem->first(); !LocPresupMem->eof(); LocPresupMem->next()) {
        const QString num = (*LocPresupMem)["NUMPRE"].asString();
        // The count before addItem is the index this row will get: a match on the third row gives
        // 2.
        if (!numPresup.isEmpty() && num == numPresup.trimmed())
            elegido = NumPresupCombo->count();
        NumPresupCombo->addItem((*LocPresupMem)["DENOMPRE"].asString().trimmed(), num);
    }
    NumPresupCombo->setCurrentIndex(NumPresupCombo->count() ? elegido : -1);
    // Set directly as well, because currentIndexChanged stays silent when the index does not
    // change, as with 0 after the first addItem.
    NumPresupLbl->setText(NumPresupCombo->currentData().toString());
    NumPresupCombo->setEnabled(NumPresupCombo->count() > 0);
    BuscaBtn->setEnabled(NumPresupCombo->count() > 0);
}

void TFrameParamCostes::PonLimite(const std::optional<QDate> &limite)
{
    m_limite = limite;
    aplicaLimite();
}

void TFrameParamCostes::aplicaLimite()
{
    if (!m_limite)
        return;
    reports::PonFecha(FecIniEdt, *m_limite);
    FecIniEdt->setEnabled(false);
}

void TFrameParamCostes::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    aplicaLimite();
}

QDate TFrameParamCostes::Desde() const
{
    return reports::FechaDe(FecIniEdt);
}

QDate TFrameParamCostes::Hasta() const
{
    return reports::FechaDe(FecFinEdt);
}

bool TFrameParamCostes::TodasObras() const
{
    return TodasObrasChk->isChecked();
}

// Empty has two meanings: all the budgets, or no row to choose from. TodasObras tells them apart.
QString TFrameParamCostes::Presupuesto() const
{
    return TodasObras() ? QString() : NumPresupLbl->text().trimmed();
}

void TFrameParamCostes::BuscaPresupuesto()
{
    const QVariant num = BuscaCodigo(this, QStringLiteral("Selección del Presupuesto"), *LocPresupMem,
                                     {ReadOnlyColumn("DENOMPRE", 40, "DENOMINACION"), ReadOnlyColumn("NUMPRE", 4, "N.PRY")},
                                     QStringLiteral("NUMPRE"), QStringLiteral("NUMPRE"));
    if (!num.isValid())
        return;
    // The search returns a number, not a position, so the item is found by its data; a number
    // missing from the combo leaves the choice as it was.
    const int i = NumPresupCombo->findData(num.toString().trimmed());
    if (i >= 0)
        NumPresupCombo->setCurrentIndex(i);
}

void TFrameParamCostes::TodasObrasClick()
{
    // The labels follow the tick box alone; the combo and the button also need a row, so unticking
    // over an empty list leaves both disabled.
    const bool una = !TodasObrasChk->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(PresupuestoLbl), static_cast<QWidget *>(NumPresupLbl),
                       static_cast<QWidget *>(NumPresupCombo), static_cast<QWidget *>(BuscaBtn)})
        w->setEnabled(una && (w != NumPresupCombo && w != BuscaBtn ? true : NumPresupCombo->count() > 0));
}
