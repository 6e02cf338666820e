/*
 * Runs a modal pick list over a dataset lent by the caller. It sets the dataset's order, filter
 * and starting row, shows it in a read-only grid and, on acceptance, returns the key of the
 * dataset's current row. The optional advanced filter works on the same dataset while the dialog
 * is open, always on top of the caller's own filter.
 */
#include "widgets/LookupDialog.h"

#include "data/Dataset.h"
#include "widgets/AdvancedFilterDialog.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

QVariant BuscaCodigo(QWidget *parent, const QString &caption, data::Dataset &aux, const QList<GridColumn> &columns,
                     const QString &keyField, const QString &orden, const QString &filtro, const QVariant &inicial,
                     const QString &avanzada)
{
    QVariant chosen;
    // Has to be taken before the order, range and filter are changed below. Being declared before
    // the dialog, it is destroyed after it, so the grid is gone by the time the dataset is put
    // back.
    data::CursorGuard keep(aux);
    // Any filter or range the caller had in force is dropped first, so that it does not hide rows
    // from the search.
    aux.setFiltered(false);
    aux.cancelRange();
    if (!orden.isEmpty())
        aux.setIndexFieldNames(orden);
    if (!filtro.isEmpty()) {
        aux.setFilter(filtro);
        aux.setFiltered(true);
    }
    aux.first();
    if (inicial.isValid())
        aux.locate(keyField, {inicial});   // not there: the first row stays
    QDialog dlg(parent);
    dlg.setWindowTitle(caption);
    auto *lay = new QVBoxLayout(&dlg);
    auto *grid = new DBGrid(&dlg);
    grid->SetDataSource(&aux);
    grid->SetDesignColumns(columns);
    grid->SetReadOnly(true);
    grid->IncrementalSearch = true;
    lay->addWidget(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(grid, &QAbstractItemView::doubleClicked, &dlg, &QDialog::accept);
    // The advanced filter: what the user asked last is offered again when the dialog reopens.
    QHash<QString, QString> valores;
    auto coincidencia = AdvancedFilterDialog::Coincidencia::CualquierParte;
    if (!avanzada.isEmpty()) {
        QPushButton *boton = buttons->addButton(QStringLiteral("&Avanzada"), QDialogButtonBox::ActionRole);
        boton->setObjectName(QStringLiteral("AvanzadaBtn"));
        boton->setToolTip(QStringLiteral("Filtrar por los valores de los campos"));
        QStringList primeros;
        for (const GridColumn &c : columns)
            primeros << c.fieldName;
        // Capturing by reference works because the button can be clicked only during dlg.exec()
        // below, while this function's variables still exist. `primeros` is copied because it ends
        // with the enclosing block.
        QObject::connect(boton, &QPushButton::clicked, &dlg, [&, primeros] {
            AdvancedFilterDialog f(avanzada, aux, primeros, valores, coincidencia, &dlg);
            if (f.exec() != QDialog::Accepted)
                return;
            valores = f.Valores();
            coincidencia = f.ModoCoincidencia();
            const QString propio = AdvancedFilterDialog::Expresion(valores, coincidencia);
            QString todo = filtro;
            // The brackets keep an OR inside either part from reaching into the other: "A=1 OR
            // A=2" with "B=3" gives "(A=1 OR A=2) AND (B=3)". An empty advanced filter brings back
            // the caller's filter alone.
            if (!propio.isEmpty())
                todo = filtro.isEmpty() ? propio : QStringLiteral("(%1) AND (%2)").arg(filtro, propio);
            RunDataAction([&] {
                aux.setFilter(todo);
                aux.setFiltered(!todo.isEmpty());
                aux.first();
            });
            grid->setFocus();
        });
    }
    lay->addWidget(buttons);
    dlg.resize(560, 420);
    // Accepting an empty list gives an invalid value, just as cancelling does. A chosen key comes
    // back as text, whatever the field's type, and is valid even if blank.
    if (dlg.exec() == QDialog::Accepted && !aux.isEmpty())
        chosen = aux.fieldByName(keyField).asString();
    return chosen;
}
