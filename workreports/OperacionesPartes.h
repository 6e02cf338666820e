#pragma once
// Operations over many work reports at once: deleting the reports of a works, rebuilding the
// totals of one report and recalculating the reports of one works or of every works (lines
// re-keyed to their report, duplicate headers removed, totals rebuilt, missing categories
// filled).
//
// They run through the report rules (deletions cascade, totals are those the lines give) and
// check the user's right themselves: a window's disabled command is not the only guard.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class TDMGeneral;
namespace data {
class Dataset;
class Progress;
} // namespace data

namespace workreports {

// The reports of works `obra`, or of the dates `desde` to `hasta` (both included) when
// `conFechas`.
struct SeleccionPartes {
    QString obra;
    bool conFechas = false;
    QDate desde, hasta;
};

// Works `codigo` is in the register; its name into `nombre` when given.
bool ExisteObra(TDMGeneral &dm, const QString &codigo, QString *nombre = nullptr);

// The logged-in user may use one of the main-menu entries `menus` (their captions) at level
// `nivel` or above (core::NivelPermiso); no users defined: yes. Refused: told, false. The operations below
// end with a silent data::Abort when refused.
bool PermiteOperacion(TDMGeneral &dm, const QStringList &menus, int nivel);

// The numbers of the reports `sel` selects, in works and date order, after checking that the
// header rule lets every one of them go (invoiced, checked supplies, lines tied to a supplier
// invoice): one that cannot raises core::Error with the rule's message before anything changes.
QVector<int> PartesBorrables(TDMGeneral &dm, const SeleccionPartes &sel);

// Deletes reports `numeros` through the header rule as bulk work (no questions), stepping
// `barra` (which may be null; its cancel raises data::OperationCancelled). The caller's
// WriteScope decides whether they go together.
void BorraPartes(TDMGeneral &dm, const QVector<int> &numeros, data::Progress *barra);

// The bulk deletion: every report `sel` selects is checked first, then they all go or none
// does (a refusal, a failure or a cancel puts every row back). Returns how many went; raises
// core::Error with the refusal, data::OperationCancelled on cancel. Checks the user's right.
int BorraPartesObra(TDMGeneral &dm, const SeleccionPartes &sel, data::Progress *barra);

// Rebuilds the TotalParte.dbf row of the current report of `partes` (a dataset over
// Partes.dbf): every totals row of its key goes, then the row is written from its lines.
void RecalculaTotalesParte(TDMGeneral &dm, data::Dataset &partes);

struct ResultadoRecalculo {
    int partes = 0;           // reports recalculated
    int duplicados = 0;       // duplicate headers removed
    bool cancelado = false;   // the user stopped it between two reports
};

// The recalculation of the reports of works `obra` (empty: every works). Each report is one
// operation: a failure or a cancel stops between two reports and leaves the ones done done.
// A report without a date is deleted through the header rule (which asks). Checks the user's
// right (the menu entry of one works or of all works).
ResultadoRecalculo RecalculaPartes(TDMGeneral &dm, const QString &obra, data::Progress *barra);

} // namespace workreports
