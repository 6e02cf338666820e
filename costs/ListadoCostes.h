#pragma once
// The rows of a cost listing of one works: its cost chapters with the cost entries charged to
// them in the period, and the summaries of its work reports of the period (labour by category
// group, materials, machinery and auxiliary means, subcontract work). Everything is made in
// memory for the print: no shared or temporary table is written, so two users listing at once
// never see each other's rows.

#include "reports/BudgetReportData.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace data {
class Connection;
class Dataset;
} // namespace data

namespace costs {

struct OpcionesListadoCostes {
    QString obra;
    QString numPre;        // one budget; empty: every budget of the works
    QDate desde, hasta;    // the period, both included (PeriodoListadoCostes)
    int decPrecio = 2, decTotal = 2;
    // Called before each work report ("Parte [works] number / date", done, total); false stops.
    std::function<bool(const QString &linea, int hechos, int total)> avance;
    // The reports-menu listing: the work reports' state ("P" not invoiced, "F" invoiced, empty
    // both), the labour lines it sums (null: all) and how it groups them.
    QString estado;
    std::function<bool(const data::Dataset &linea)> filtroPersonal;
    bool agrupaCategorias = true;
    // The chapters of every budget of the works (`numPre` then only limits nothing).
    bool todosLosPresupuestos = false;
    // The reports menu's listing: chapters are the rows of level 1, and each budget listed
    // without a chapter "00" gets one made for the print that gathers its entries not yet
    // charged ("ATENCIÓN - FACTURAS SIN IMPUTACION !!!!"). Without it (the cost window) the
    // budgets' roots are listed too, and their code "00" gathers those entries. Either way the
    // works' cost structure is never written.
    bool capituloSinImputar = false;
    QStringList presupuestosObra;   // the works' budgets, for the chapters of every budget
    int *partesSumados = nullptr;   // when given, gets the number of work reports summed
};

// The listing's tables: Cabecera (COL1 "Listado de Costes", COL2 "Desde : ... Hasta : ..."),
// frCapCostes (roots and chapters, with TOTAL the cost of their entries) and its detail
// frSaldos (supplier invoices and direct costs of the chapter in the period), and the work-report
// summaries frResumenCategorias, frResumen and frResumenIndustriales, in which material lines
// already checked against their delivery note are left out. `general` is the general
// database, `obra` the works folder. None when the user stopped it.
// Every cost entry of the works in the period is listed exactly once: under its chapter, or
// under the row of what its budget has not charged (blank or "00", or a chapter the listing
// does not have). Entries of no budget are in every listing: under the works' base
// budget "0000" when its structure has one, else in a row of no budget.
std::optional<reports::InformePresupuesto> PreparaListadoCostes(data::Connection &general, data::Connection &obra,
                                                                const OpcionesListadoCostes &op);

} // namespace costs
