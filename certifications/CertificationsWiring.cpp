/*
 * Gives a works module's certification datasets two lookup fields and then has ConectaReglas hook
 * the row rules, all before the tables open.
 */
#include "certifications/CertificationsWiring.h"

#include "certifications/CertificacionReglas.h"
#include "works/TDMObra.h"

namespace certifications {

void WireGeneral(TDMGeneral &)
{
}

void WireObra(works::TDMObra &obra)
{
    using data::FieldType;
    // Both sides match on the same four tree fields, so CANTPRE finds no quantity where the budget
    // has no matching row.
    obra.CertificCalculs->addLookupField(QStringLiteral("CANTPRE"), FieldType::Float, 16,
                                         QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"), *obra.PresupCalculs,
                                         QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"), QStringLiteral("CANT"));
    obra.ResCert->addLookupField(QStringLiteral("DATA"), FieldType::Date, 8, QStringLiteral("NUMCERT"), *obra.TabCert,
                                 QStringLiteral("NUMCERT"), QStringLiteral("DATA"));
    ConectaReglas(obra);
}

} // namespace certifications
