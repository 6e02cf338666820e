#pragma once
// The entry of the quantity certified on one item ("Entrada de detalle de Certificación"):
// what the quantity dialog shows and what its OK writes. Made on the current row of Certific;
// the dialog shows and edits the public fields and calls the operations.
//
// The list holds one line per issued certification of the item's budget (its quantity in
// each) and, last, the certification being prepared, whose quantity is "Medición".

#include "works/TDMObraFwd.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <vector>

namespace certifications {

class EntradaCertificacion {
public:
    struct Linea {
        int num = 0;
        QDate fecha;
        QString descripcion;
        double total = 0;
    };

    // Reads the item on Certific's current row (an item, NIVEL 9).
    explicit EntradaCertificacion(works::TDMObra &obra);

    // --- What the dialog shows and edits -------------------------------------------------
    std::vector<Linea> Lista;
    int NumCert = 1;            // "N.Cert.": the certification being prepared
    QDate Fecha;
    QString Descripcion;
    double Medicion = 0;        // quantity of the certification being prepared
    double MedPresupuesto = 0;  // the budget quantity (CANTPRE)
    bool Porcentaje = false;    // the "%" toggle
    double PorcentajeValor = 0;
    bool Extra = false;         // the item exists only in the certification: prices editable
    double PrecioUnitario = 0, PorMAux = 0, PorBenInd = 0, PrecioTotal = 0;
    bool TieneDescompuesto = false;   // "Precio Unitario" follows the decomposition
    bool TieneMediciones = false;     // quantities come from the measurement lines only
    bool BenPto = false;              // the works card puts the industrial profit per budget
    bool FichaPresupuesto = false;    // the budget has a works card row
    bool MedicionBorrada = false;     // "Borrar Medición" was used: OK leaves the quantities

    // --- Operations ------------------------------------------------------------------------
    double TotalOrigen() const;
    // "Medición" changed: the line of the certification being prepared follows.
    void CambiaMedicion(double valor);
    // The percentage of the budget quantity, as "Medición" of the certification prepared.
    void AplicaPorcentaje();
    // "Precio" from "Precio Unitario" and the percentages.
    double CalculaPrecio() const;
    // The certification the measurement lines typed now belong to ("Detallada").
    int NumeroDetallada() const;
    // After the measurement dialog's OK: the quantity of that certification is the sum of its
    // lines, stored for the item and shown.
    void TrasDetallada(int numero);
    // "Borrar Medición": asks, then deletes the item's current certified measurement line.
    // True when it went.
    bool BorraMedicion();
    // "&Aceptar": the item's quantity to origin, its prices and its quantities per
    // certification.
    void Acepta();

    works::TDMObra &Obra() const { return m_obra; }
    QVariantList Clave() const { return m_clave; }

private:
    void releeMediciones();
    works::TDMObra &m_obra;
    QVariantList m_clave;   // NUMPRE;MASTER;NIVEL;ORDEN of the item
    QString m_nobra, m_numpre, m_master, m_cap, m_subcap;
    double m_orden = 0;
    double m_totpreu = 0;
};

// A share typed in the "% CERT." of the item's quantity row being edited becomes its quantity:
// that share of the item's budget quantity. An item without a budget quantity keeps its own.
void CantidadDesdePorcentaje(works::TDMObra &obra);

} // namespace certifications
