/*
 * Turns the columns a grid shows into an .xlsx workbook and gives its pop-up menu the commands
 * that decide which columns those are. The two halves meet in the grid's layout: what the menu
 * hides is left out of the next export.
 */
#include "sales/ui/SalesExport.h"

#include "core/PimbrelData.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/Dataset.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"

#include <QDir>
#include <QFileDialog>
#include <QMenu>

namespace sales {

QString ExportaRejilla(DBGrid *grid, data::Dataset &ds, const QString &nombre, const QString &carpeta, QWidget *parent)
{
    const QString dir = carpeta.isEmpty()
                            ? QFileDialog::getExistingDirectory(parent, QStringLiteral("Carpeta donde se guarda ") + nombre +
                                                                            QStringLiteral(".xlsx"))
                            : carpeta;
    if (dir.isEmpty())
        return {};
    QStringList campos, titulos;
    const QList<GridColumn> columnas = grid->Columns();
    for (int i = 0; i < columnas.size(); ++i) {
        const GridColumn &c = columnas[i];
        // LCKIM is skipped even when visible. Field names and titles are appended together, so
        // position n in one list matches position n in the other.
        if (grid->isColumnHidden(i) || c.fieldName == QLatin1String("LCKIM"))
            continue;
        campos << c.fieldName;
        titulos << (c.title.isEmpty() ? ds.fieldByName(c.fieldName).displayLabel() : c.title);
    }
    const QString ruta = QDir(dir).filePath(nombre + QStringLiteral(".xlsx"));
    HourglassGuard wait;
    // checkBrowseMode comes before the export so that the rows aren't read in the middle of an
    // edit; if either call fails, the path returned is empty.
    const bool ok = RunDataAction([&] {
        ds.checkBrowseMode();
        core::ExportaColumnasExcel(ds, campos, titulos, ruta);
    });
    return ok ? ruta : QString();
}

void AnadeComandosColumnas(QMenu &menu, DBGrid *grid, const QString &elegir)
{
    // The grid is also the context object of each action, so Qt drops these connections when the
    // grid is destroyed and no lambda runs on a dead pointer.
    menu.addAction(QStringLiteral("&Ocultar Columna..."), grid, [grid] {
        const QModelIndex i = grid->currentIndex();
        if (i.isValid())
            grid->setColumnHidden(i.column(), true);
        grid->SaveToIniFile();
    });
    menu.addAction(QStringLiteral("Restaurar Esquema..."), grid, [grid] {
        grid->RestoreDesignLayout();
        grid->SaveToIniFile();
    });
    menu.addAction(elegir, grid, [grid] {
        ElegirColumnasVisibles(grid);
        grid->SaveToIniFile();
    });
}

} // namespace sales
