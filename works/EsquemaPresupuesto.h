#pragma once
// The budget outline: one budget's rows in outline order with their prices and amounts, alone
// or against its certification; its export to a workbook; the renumbering of the items'
// positions after the outline order.
//
// The outline window shows two views of the works folder's own tables (CODPRE.DBF and
// CODCERT.DBF in the order ORDENPLA, ranged on the budget); these routines declare and fill
// their calculated columns from sums taken once per budget, so a row costs a look-up, not a
// walk of the budget.

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class TDMObra;

namespace data {
class Dataset;
class Table;
} // namespace data

namespace works {

// Calculated columns of the outline (Presupuesto) and of the comparison (Certificacion).
void DeclaraCamposEsquema(data::Table &presupuesto);
void DeclaraCamposComparativa(data::Table &certificacion);

class CalculosEsquema {
public:
    // `decPrecio`: the company's unit-price decimals, the rounding of the outline's prices.
    CalculosEsquema(TDMObra &dm, int decPrecio) : m_dm(dm), m_decPrecio(decPrecio) {}

    // Takes the budget card's settings and the sums of budget `numPre` (its items in the
    // works module's PresupCalculs and CertificCalculs).
    void Prepara(const QString &numPre);
    const QString &Presupuesto() const { return m_numPre; }

    void PresupuestoCalcFields(data::Dataset &ds);
    void CertificacionCalcFields(data::Dataset &ds);

private:
    struct Partida {
        QString master;
        double total = 0;
    };
    struct FilaCert {
        double cantcert = 0, premob = 0, medaux = 0;
    };
    static QString clave(const QString &master, int nivel, double orden);
    double suma(const std::vector<Partida> &items, QHash<QString, double> &cache, int nivel, const QString &codigo) const;
    double r(double v) const;

    TDMObra &m_dm;
    int m_decPrecio = 2;
    QString m_numPre;
    bool m_benpto = false;
    int m_decPrecCard = 2;
    std::vector<Partida> m_itemsPres, m_itemsCert;
    QHash<QString, FilaCert> m_cert;     // master|nivel|orden -> certification row
    QHash<QString, double> m_cantPres;   // master|nivel|orden -> budget quantity
    mutable QHash<QString, double> m_sumPres, m_sumCert;
};

// A file name made of the budget's text: characters a file name may not hold go, and an
// empty result becomes "Presupuesto".
QString NombreFicheroEsquema(const QString &texto);

// Writes the outline of `presupuesto` (positioned anywhere; walked from its first row, in its
// order, and left on its first row) as the workbook `path`: sheet "Presupuesto", A1 the budget
// number, " · " and `titulo`; from row 4 two sheet rows per chapter and item with codes, units,
// texts, quantities, prices and the formulas of amounts, chapter sums and the grand total.
// Raises std::runtime_error when the file cannot be written (no file is left then).
void ExportaEsquemaXlsx(data::Dataset &presupuesto, const QString &numPre, const QString &titulo, const QString &path);

// Renumbers the positions of the items of the outline (`presupuesto`, in outline order): the
// items of each first-level chapter get 10, 20, 30... as ORDEN and SUBCAP "0010", "0020"...,
// and their certification rows, certification summary rows, measurement, decomposition and
// certified measurement lines follow the new key. Every record is found before anything is
// written, so an item taking a number another one had never picks up that one's lines.
// `estado` is told the progress text of each item.
void RenumeraPosiciones(TDMObra &dm, data::Dataset &presupuesto, const std::function<void(const QString &)> &estado = {});

// Expert mode's change of a row's code from `anterior` to `nuevo` in budget `numPre`: the
// measurement and decomposition lines of the works `nobra` hanging from the former code and
// the budget rows whose MASTER is the former code take the new one.
void CambiaCodigoEsquema(TDMObra &dm, const QString &nobra, const QString &numPre, const QString &anterior,
                         const QString &nuevo);

} // namespace works
