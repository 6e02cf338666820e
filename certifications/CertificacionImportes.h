#pragma once
// The calculated fields of the certification datasets: what every certification row, line
// and summary shows (see CertificacionImportes.cpp), and the cursors their sums read.

#include "data/Table.h"
#include "works/TDMObraFwd.h"

#include <QObject>
#include <memory>

namespace certifications {

// Declares the calculated fields of the certification datasets of `obra` and hooks their rules.
void ConectaImportes(works::TDMObra &obra);

void CertificCalcFields(works::TDMObra &obra, data::Dataset &ds);
void CertificAuxCalcFields(works::TDMObra &obra, data::Dataset &ds);
void CertificCalculsCalcFields(works::TDMObra &obra, data::Dataset &ds);

// A measurement line's total: CANT x MED1 x MED2 x MED3, a dimension of 0 counting as 1.
double TotalLineaMedicion(const data::Dataset &ds);
// A decomposition line's total at `precio` (PRECIO or PCOST): x FACTOR x CANT, a FACTOR of 0
// counting as none.
double TotalLineaDescompuesto(const data::Dataset &ds, const char *precio);
// A summary row's invoice: "number/series" of the firm invoice, else of the proforma.
QString NumeroFactura(const data::Dataset &ds);
// The certification row has a budget row with the same NUMPRE, MASTER, NIVEL and ORDEN.
bool ExisteEnPresupuesto(works::TDMObra &obra, const data::Dataset &fila);

// Cursors of the rules' own on a works module's tables, opened on first use and closed with
// the module's certification datasets.
class CertificacionCursores : public QObject {
    Q_OBJECT
public:
    static CertificacionCursores &de(works::TDMObra &obra);
    data::Table &presupuesto();     // CODPRE, tree order
    data::Table &certificacion();   // CODCERT, tree order
    data::Table &mediciones();      // MEDICERT, NUMPRE;MASTER;SUBCAP;ORDEN
    void cierra();

private:
    explicit CertificacionCursores(works::TDMObra &obra);
    data::Table &abre(std::unique_ptr<data::Table> &t, const char *tabla, const QString &orden);
    works::TDMObra &m_obra;
    std::unique_ptr<data::Table> m_presup, m_cert, m_medicert;
};

} // namespace certifications
