#pragma once
// The state of a worker's safety documents at a glance: training courses and medical checks
// (SSPERSONAL.dbf, each with its expiry date FCADSS) and the protective equipment handed over
// (EPIPERSONAL.dbf). The worker card and the labour page of the work reports draw it.

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

namespace data {
class Connection;
class Table;
} // namespace data

namespace workreports {

enum EstadoDocumentos : int {
    SinDatos = 0,     // no document in the list
    Caducados = 1,    // at least one has expired
    PorCaducar = 2,   // none expired, one expires within 90 days
    Correctos = 3,    // documents there and in order
};

// The state of one list from its expiry dates (an invalid date: a row without one). A document
// expires at the start of its expiry day; fewer than 90 days to go is near. A row without date
// is left out, or, with `sinFechaCaducado` (medical checks), counts as long expired.
EstadoDocumentos EstadoDeCaducidades(const QList<QDate> &caducidades, bool sinFechaCaducado, const QDate &hoy);

struct EstadosSeguridad {
    EstadoDocumentos formacion = SinDatos;
    EstadoDocumentos medico = SinDatos;
    EstadoDocumentos epi = SinDatos;   // equipment has no expiry: rows there are in order
};

// Reads the states of one worker through cursors of its own, so that the windows' lists of the
// same tables keep their rows and position.
class EstadoSeguridad {
public:
    explicit EstadoSeguridad(data::Connection &general);
    ~EstadoSeguridad();
    EstadosSeguridad De(const QString &codi, const QDate &hoy = QDate::currentDate());

private:
    QList<QDate> caducidades(const QString &codi, const QString &tipo);

    std::unique_ptr<data::Table> m_ss, m_epi;
};

} // namespace workreports
