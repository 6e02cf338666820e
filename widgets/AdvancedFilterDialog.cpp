/*
 * Shows the text fields of a table as rows of label and value, and turns such values into one
 * filter condition. The constructor settles the rows and their order; the field name behind each
 * label travels in the item's UserRole, where Valores and PonValor look it up. Expresion is static
 * and works on plain values, so the condition can be built from what Valores and ModoCoincidencia
 * return, or from values kept earlier, with no dialog open.
 */
#include "widgets/AdvancedFilterDialog.h"

#include "data/Dataset.h"
#include "data/Field.h"
#include "xbase/FilterText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColCampo = 0;
constexpr int kColValor = 1;

QString literal(const QString &value)
{
    return QString::fromStdString(xbase::quoteLiteral(value.toStdString()));
}

} // namespace

AdvancedFilterDialog::AdvancedFilterDialog(const QString &caption, data::Dataset &ds, const QStringList &primeros,
                                           const QHash<QString, QString> &valores, Coincidencia coincidencia, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FiltroAvanzado"));
    setWindowTitle(caption);

    // The table's own text fields; calculated and looked-up ones are not in the file the
    // filter reads.
    QStringList campos;
    QHash<QString, QString> etiquetas;
    for (const auto &f : ds.fields())
        if (!f->isCalculated() && f->dataType() == data::FieldType::String) {
            campos << f->fieldName();
            etiquetas.insert(f->fieldName(), f->displayLabel());
        }
    // The fields asked for come first, leaving out repeats and names that are not among the text
    // fields; the rest follow in table order. With fields A, B, C and primeros C, X, C the rows
    // are C, A, B.
    QStringList orden;
    for (const QString &p : primeros)
        if (campos.contains(p) && !orden.contains(p))
            orden << p;
    for (const QString &c : std::as_const(campos))
        if (!orden.contains(c))
            orden << c;

    CamposGrd = new QTableWidget(int(orden.size()), 2, this);
    CamposGrd->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Valor")});
    CamposGrd->verticalHeader()->hide();
    CamposGrd->horizontalHeader()->setSectionResizeMode(kColCampo, QHeaderView::ResizeToContents);
    CamposGrd->horizontalHeader()->setSectionResizeMode(kColValor, QHeaderView::Stretch);
    CamposGrd->setSelectionMode(QAbstractItemView::SingleSelection);
    CamposGrd->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int r = 0; r < orden.size(); ++r) {
        auto *campo = new QTableWidgetItem(etiquetas.value(orden[r]));
        campo->setData(Qt::UserRole, orden[r]);
        // Enabled but neither editable nor selectable, so the user can only type in the value
        // column.
        campo->setFlags(Qt::ItemIsEnabled);
        CamposGrd->setItem(r, kColCampo, campo);
        // Both cells of a row get an item here, even for a blank value; the other methods use
        // item() without testing for null.
        CamposGrd->setItem(r, kColValor, new QTableWidgetItem(valores.value(orden[r])));
    }
    if (!orden.isEmpty())
        CamposGrd->setCurrentCell(0, kColValor);

    CoincidenciaCombo = new QComboBox(this);
    // The texts stand in the order of the Coincidencia values, since the index is cast to the enum
    // and back.
    CoincidenciaCombo->addItems({QStringLiteral("En cualquier parte"), QStringLiteral("Al principio"), QStringLiteral("Exacta")});
    CoincidenciaCombo->setCurrentIndex(int(coincidencia));
    auto *coinc = new QLabel(QStringLiteral("&Coincidencia"), this);
    coinc->setBuddy(CoincidenciaCombo);

    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    LimpiarBtn = new QPushButton(QStringLiteral("&Limpiar"), this);
    LimpiarBtn->setToolTip(QStringLiteral("Borra todos los valores del filtro"));

    auto *abajo = new QHBoxLayout;
    abajo->addWidget(coinc);
    abajo->addWidget(CoincidenciaCombo);
    abajo->addStretch();
    abajo->addWidget(LimpiarBtn);
    abajo->addWidget(AceptarBtn);
    abajo->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    auto *ayuda = new QLabel(QStringLiteral("Se muestran los registros que cumplen todos los valores escritos, "
                                            "sin distinguir mayúsculas y minúsculas."),
                             this);
    ayuda->setWordWrap(true);
    lay->addWidget(ayuda);
    lay->addWidget(CamposGrd, 1);
    lay->addLayout(abajo);

    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        // A value still being typed counts.
        CamposGrd->setCurrentItem(nullptr);
        accept();
    });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LimpiarBtn, &QPushButton::clicked, this, [this] {
        // Leaving the cell first closes an open editor, which would otherwise write its text back
        // after the clearing.
        CamposGrd->setCurrentItem(nullptr);
        for (int r = 0; r < CamposGrd->rowCount(); ++r)
            CamposGrd->item(r, kColValor)->setText(QString());
    });
    resize(460, 420);
}

QHash<QString, QString> AdvancedFilterDialog::Valores() const
{
    QHash<QString, QString> out;
    for (int r = 0; r < CamposGrd->rowCount(); ++r) {
        // Spaces alone count as no value.
        const QString v = CamposGrd->item(r, kColValor)->text().trimmed();
        if (!v.isEmpty())
            out.insert(CamposGrd->item(r, kColCampo)->data(Qt::UserRole).toString(), v);
    }
    return out;
}

AdvancedFilterDialog::Coincidencia AdvancedFilterDialog::ModoCoincidencia() const
{
    // With nothing chosen the index is -1, which the clamp turns into 0, CualquierParte.
    return Coincidencia(std::clamp(CoincidenciaCombo->currentIndex(), 0, 2));
}

// The name must match exactly, capitals included. The text is stored as given and trimmed when
// Valores reads it.
bool AdvancedFilterDialog::PonValor(const QString &campo, const QString &valor)
{
    for (int r = 0; r < CamposGrd->rowCount(); ++r)
        if (CamposGrd->item(r, kColCampo)->data(Qt::UserRole).toString() == campo) {
            CamposGrd->item(r, kColValor)->setText(valor);
            return true;
        }
    return false;
}

QString AdvancedFilterDialog::Expresion(const QHash<QString, QString> &valores, Coincidencia coincidencia)
{
    // A hash has no fixed order, so the names are sorted: the same values give the same text each
    // time.
    QStringList campos = valores.keys();
    campos.sort();
    QStringList partes;
    for (const QString &campo : std::as_const(campos)) {
        const QString valor = valores.value(campo).trimmed();
        if (valor.isEmpty())
            continue;
        // Value and field are both put in capitals, so "Lopez" meets "LOPEZ".
        const QString lit = literal(valor.toUpper());
        const QString f = QStringLiteral("UPPER(%1)").arg(campo);
        // With "ana" for NOMBRE, CualquierParte asks that ANA occurs in UPPER(NOMBRE), Principio
        // that AT finds it at position 1, and Exacta that both are equal. The two texts go into
        // one arg call, so a "%2" typed in the value is not taken for a placeholder.
        switch (coincidencia) {
        case Coincidencia::CualquierParte:
            partes << QStringLiteral("%1 $ %2").arg(lit, f);
            break;
        case Coincidencia::Principio:
            partes << QStringLiteral("AT(%1, %2) = 1").arg(lit, f);
            break;
        case Coincidencia::Exacta:
            // The empty literal keeps a value ending in "*" from meaning "begins with".
            partes << QStringLiteral("%1 = %2 + ''").arg(f, lit);
            break;
        }
    }
    // No parts join to an empty text, which is how a caller sees that there is nothing to filter.
    return partes.join(QStringLiteral(" AND "));
}
