#pragma once
// Sale discounts of a works by nature of the work (labour, materials, subcontract work): kept
// on the works' row of the works register as the defaults of its new report lines, and on
// request written into the lines of the reports it already has.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class TDMGeneral;

namespace sales {

struct DescuentosObra {
    double manoObra = 0;       // DTOMOBRA
    double materiales = 0;     // DTOMAT
    double industriales = 0;   // DTOIND
};

// The stored discounts of works `obra` (and its name in `denom`); none when the works is not in
// the register.
std::optional<DescuentosObra> LeeDescuentosObra(TDMGeneral &dm, const QString &obra, QString *denom = nullptr);

struct AplicacionDescuentos {
    bool guardado = false;     // the works was found and its row written
    int partes = 0;            // reports whose lines were rewritten
    QStringList facturados;    // "N de dd/mm/yyyy" of the invoiced reports left as they were
};

// Stores `d` on works `obra`; with `aplicar`, also writes the three discounts into the lines of
// the works' reports dated from `desde` up to `hoy` (every report when `desde` is null), and
// their totals follow. Invoiced reports keep their lines: they are all named in one message
// once the others are done. Everything is written as one operation, with a progress bar of
// one step per report. Nothing is written when the works does not exist.
AplicacionDescuentos GuardaDescuentosObra(TDMGeneral &dm, const QString &obra, const DescuentosObra &d, bool aplicar,
                                          const QDate &desde, const QDate &hoy = QDate::currentDate());

} // namespace sales
