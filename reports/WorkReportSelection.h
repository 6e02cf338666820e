#pragma once
// What the work-report listing selects, said once for the lines it prints and for the
// summaries it adds up: the reports (budget, kind, state, invoicing limit) and the lines of
// each (workers, subcontractor, notes, materials, industrial).

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace reports {

// A field of the row being judged, by name.
using CampoFila = std::function<QVariant(const char *campo)>;

struct SeleccionPartes {
    QString numPre;               // budget; empty: every budget of the works
    QString tipo;                 // report type letter; empty: every type
    int estado = 2;               // 0 not invoiced, 1 invoiced, 2 both
    QDate limiteFacturacion;      // invalid: none; else a report invoiced after it is left out

    // Labour lines: the worker interval (only with both codes), the subcontractor and the
    // industrial (PROSUBC), the line's note (exact).
    QString desdeTrabajador, hastaTrabajador;
    QString subcontrata, industrial;
    QString nota;
    // Material and machinery lines: the code interval (either bound), only those without sale
    // or without cost price.
    QString desdeMaterial, hastaMaterial;
    bool soloPvpCero = false, soloCosteCero = false;

    bool parte(const CampoFila &campo) const;
    // The labour lines summed: those of the workers, subcontractor and industrial chosen, and
    // of the note when one is given.
    bool personalResumen(const CampoFila &campo) const;
    // The labour lines listed: with a note, those of that note whoever worked them.
    bool personalListado(const CampoFila &campo) const;
    bool material(const CampoFila &campo) const;
    bool industrialLinea(const CampoFila &campo) const;

private:
    bool personalSinNota(const CampoFila &campo) const;
};

} // namespace reports
