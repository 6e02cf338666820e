/*
 * Grades a worker's safety documents from their expiry dates. For one worker, De refreshes its two
 * cursors, collects the dates of courses and medical checks, and passes each list to
 * EstadoDeCaducidades. For equipment it only looks whether a row exists.
 */
#include "workreports/EstadoSeguridad.h"

#include "data/Table.h"

namespace workreports {

EstadoDocumentos EstadoDeCaducidades(const QList<QDate> &caducidades, bool sinFechaCaducado, const QDate &hoy)
{
    if (caducidades.isEmpty())
        return SinDatos;
    bool caducado = false, cerca = false;
    for (const QDate &d : caducidades) {
        // If undated rows are ignored and the list holds nothing else, the result is Correctos,
        // not SinDatos, which is kept for an empty list.
        if (!d.isValid()) {
            caducado = caducado || sinFechaCaducado;
            continue;
        }
        // An expiry date of today gives 0 and counts as expired; 89 days is near and 90 is in
        // order.
        const qint64 dias = hoy.daysTo(d);
        if (dias <= 0)
            caducado = true;
        else if (dias < 90)
            cerca = true;
    }
    return caducado ? Caducados : cerca ? PorCaducar : Correctos;
}

EstadoSeguridad::EstadoSeguridad(data::Connection &general)
    : m_ss(std::make_unique<data::Table>(general, QStringLiteral("SSPERSONAL.dbf"), QStringLiteral("EstadoSS"))),
      m_epi(std::make_unique<data::Table>(general, QStringLiteral("EPIPERSONAL.dbf"), QStringLiteral("EstadoEPI")))
{
    m_ss->setIndexFieldNames(QStringLiteral("CODI;TIPO"));
    m_ss->open();
    m_epi->setIndexFieldNames(QStringLiteral("CODI"));
    m_epi->open();
}

// Defined here because the header only declares data::Table, and unique_ptr needs the full type to
// delete it.
EstadoSeguridad::~EstadoSeguridad() = default;

QList<QDate> EstadoSeguridad::caducidades(const QString &codi, const QString &tipo)
{
    QList<QDate> fechas;
    m_ss->setRange({codi, tipo});
    for (m_ss->first(); !m_ss->eof(); m_ss->next())
        fechas << (*m_ss)[QStringLiteral("FCADSS")].asDate();
    return fechas;
}

EstadosSeguridad EstadoSeguridad::De(const QString &codi, const QDate &hoy)
{
    EstadosSeguridad e;
    if (codi.trimmed().isEmpty())
        return e;
    // Other workstations add documents meanwhile.
    m_ss->refresh();
    m_epi->refresh();
    e.formacion = EstadoDeCaducidades(caducidades(codi, QStringLiteral("F")), false, hoy);
    e.medico = EstadoDeCaducidades(caducidades(codi, QStringLiteral("M")), true, hoy);
    m_epi->setRange({codi});
    m_epi->first();
    e.epi = m_epi->eof() ? SinDatos : Correctos;
    return e;
}

} // namespace workreports
