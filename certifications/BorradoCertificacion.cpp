#include "certifications/BorradoCertificacion.h"

#include "certifications/CertificacionComun.h"
#include "certifications/CertificacionImportes.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "sales/InvoiceNumbering.h"

#include <QHash>

namespace certifications {

using namespace comun;

namespace {

struct FacturaCert {
    QString serie, numero;
    QString numEmp, tipo;   // as stored, once found
};

QString claveCantidad(const data::Dataset &ds)
{
    return ds["NUMPRE"].asString().left(4) + QChar(0x1f) + ds["MASTER"].asString().trimmed() + QChar(0x1f)
           + ds["CAP"].asString().trimmed() + QChar(0x1f) + ds["SUBCAP"].asString().trimmed();
}

// Unlocks and deletes invoice (works, series, number) through the general module's invoices,
// whose delete rule takes its lines, due dates and client entry. Nothing when it is not there.
void borraFactura(TDMGeneral &dm, const QString &nobra, const FacturaCert &fc)
{
    data::Dataset &f = *dm.Facturas;
    data::CursorGuard keep(f);
    data::ControlsGuard controls(f);
    f.setFiltered(false);
    f.cancelRange();
    f.setIndexFieldNames(QStringLiteral("NOBRA;SERIE;NUMFAC;DATAFAC"));
    if (!f.findKey({nobra, fc.serie, fc.numero}))
        return;
    f.edit();
    f["LCK"].setValue(false);
    f.post();
    f.deleteRecord();
}

// Finds invoice (works, series, number) and fills in its company and kind.
bool existeFactura(TDMGeneral &dm, const QString &nobra, FacturaCert &fc)
{
    if (fc.numero.isEmpty())
        return false;
    data::Dataset &f = *dm.FacturasAux;
    data::CursorGuard keep(f);
    f.setFiltered(false);
    f.cancelRange();
    f.setIndexFieldNames(QStringLiteral("NOBRA;SERIE;NUMFAC;DATAFAC"));
    if (!f.findKey({nobra, fc.serie, fc.numero}))
        return false;
    fc.numEmp = f["NUMEMP"].asString();
    fc.tipo = f["TIPFACT"].asString();
    return true;
}

// A firm invoice with a later number of its company, series and numbering after it: deleting
// it would leave a gap in the series.
bool tieneFacturasDetras(TDMGeneral &dm, const FacturaCert &fc)
{
    if (fc.serie == QLatin1String("PROF"))
        return false;
    const QString siguiente = sales::SiguienteNumeroFactura(*dm.FacturasAux, fc.numEmp, fc.serie, fc.tipo);
    bool ok = false;
    const int numero = fc.numero.trimmed().toInt(&ok);
    return !ok || siguiente != core::PadZeros(QString::number(numero + 1), 6);
}

// The budget's measurement lines and quantities of certification `n` go; every row of the
// budget takes the sum of its remaining quantities (rows without any, an empty quantity).
void borraCantidades(TDMObra &obra, const QString &numpre, int n)
{
    {
        auto m = cursor(obra, "MEDICERT.DBF", QStringLiteral("NUMPRE;MASTER;SUBCAP;ORDEN"));
        m->setRange({numpre});
        std::vector<data::Bookmark> fuera;
        for (m->first(); !m->eof(); m->next())
            if ((*m)["NUMCERT"].asInteger() == n)
                fuera.push_back(m->bookmark());
        for (data::Bookmark b : fuera) {
            m->gotoBookmark(b);
            m->deleteRecord();
        }
    }
    QHash<QString, double> restos;
    {
        auto r = cursor(obra, "RESCERT.dbf", QStringLiteral("NUMPRE;MASTER;CAP;SUBCAP"));
        r->setRange({numpre});
        std::vector<data::Bookmark> fuera;
        for (r->first(); !r->eof(); r->next()) {
            const QString clave = claveCantidad(*r);
            double &suma = restos[clave];
            if ((*r)["NUMCERT"].asInteger() == n)
                fuera.push_back(r->bookmark());
            else
                suma += (*r)["CANT"].asFloat();
        }
        for (data::Bookmark b : fuera) {
            r->gotoBookmark(b);
            r->deleteRecord();
        }
    }
    auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    c->setRange({numpre});
    for (c->first(); !c->eof(); c->next()) {
        const auto it = restos.constFind(claveCantidad(*c));
        c->edit();
        if (it == restos.constEnd()) {
            c->fieldByName(QStringLiteral("CANTCERT")).clear();
            (*c)["PORC"].setValue(false);
        } else {
            (*c)["CANTCERT"].setValue(*it);
        }
        c->post();
    }
}

// The cursors the deletion went through read the tables as they are now.
void releeTablas(TDMGeneral &dm, TDMObra &obra)
{
    for (data::Dataset *d : std::initializer_list<data::Dataset *>{static_cast<data::Dataset *>(obra.TabCert), static_cast<data::Dataset *>(obra.Certific),
                             static_cast<data::Dataset *>(obra.CertificAux), static_cast<data::Dataset *>(obra.ResCert),
                             static_cast<data::Dataset *>(obra.ResCertAux), static_cast<data::Dataset *>(obra.Medicert),
                             static_cast<data::Dataset *>(obra.MedicertAux), dm.Facturas, dm.Saldos})
        if (d && d->active() && !d->editing())
            d->refresh();
}

} // namespace

bool BorraUltimaCertificacion(TDMGeneral &dm, TDMObra &obra, const QString &numPre, bool borraMediciones,
                              bool puedeBorrarFacturas)
{
    const QString numpre = numPre.left(4);
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la última certificación emitida ?")))
        return false;
    data::Table &t = CertificacionesPresupuesto(obra, numpre);
    if (t.isEmpty())
        return false;
    t.last();
    const int n = t["NUMCERT"].asInteger();
    const QString nobra = t["NOBRA"].asString();
    const FacturaCert firme{t["SERIEA"].asString(), t["NUMFRAA"].asString()};
    const FacturaCert proforma{t["SERIEB"].asString(), t["NUMFRAB"].asString()};

    data::Dataset *config = dm.Configuracion;
    const bool bloquea = config && config->active() && !config->isEmpty() && config->fieldByName(QStringLiteral("BLPRECERT")).asBoolean();
    if (bloquea && !NumeroFactura(t).isEmpty()) {
        data::prompt().error(QStringLiteral("La certificación ha sido facturada y no puede borrarse"), QStringLiteral("Error de datos"));
        return false;
    }

    // An issued invoice is locked: it goes only with the right and the user's word, and
    // before anything else is deleted.
    std::vector<FacturaCert> facturas;
    for (FacturaCert fc : {firme, proforma})
        if (existeFactura(dm, nobra, fc))
            facturas.push_back(fc);
    // A firm invoice with later ones in its series stays: the series keeps no gaps, and a
    // rectifying invoice is the way to annul it.
    auto conFacturasDetras = [&] {
        for (const FacturaCert &fc : facturas)
            if (tieneFacturasDetras(dm, fc)) {
                data::prompt().error(QStringLiteral("La certificación está facturada con la factura ") + fc.numero
                                         + QLatin1Char('/') + fc.serie
                                         + QStringLiteral(", que no es la última de su serie, y no puede borrarse.\r\n"
                                                          "Para anularla emita una factura rectificativa."),
                                     data::caption::Error);
                return true;
            }
        return false;
    };
    if (conFacturasDetras())
        return false;
    if (!facturas.empty()) {
        QString lista;
        for (const FacturaCert &fc : facturas)
            lista += (lista.isEmpty() ? QString() : QStringLiteral(", ")) + fc.numero + QLatin1Char('/') + fc.serie;
        if (!puedeBorrarFacturas) {
            data::prompt().error(QStringLiteral("La certificación está facturada (") + lista
                                     + QStringLiteral(") y no tiene permiso para borrar facturas."),
                                 data::caption::Error);
            return false;
        }
        // A firm invoice was printed at its issue: the user hears so before it goes.
        QString impresa;
        for (const FacturaCert &fc : facturas)
            if (fc.serie != QLatin1String("PROF"))
                impresa += QStringLiteral("La factura ") + fc.numero + QLatin1Char('/') + fc.serie
                           + QStringLiteral(" ya se emitió e imprimió.\r\n");
        if (!data::prompt().confirm(QStringLiteral("La certificación está facturada (") + lista + QStringLiteral(").\r\n")
                                    + impresa + QStringLiteral("¿ Desea desbloquear y eliminar la factura ?")))
            return false;
    }

    // The invoices, the quantities and the row go together or not at all. Under the invoices'
    // lock, so that no workstation numbers an invoice after the one going meanwhile.
    bool borrada = false;
    // The scope ends after the lock is let go, when the lock's deferred writes are in the files.
    data::WriteScope scope(QStringLiteral("Borrado de la última certificación"));
    auto borra = [&] {
        if (conFacturasDetras())
            return;
        {
            for (const FacturaCert &fc : facturas)
                borraFactura(dm, nobra, fc);
            if (borraMediciones)
                borraCantidades(obra, numpre, n);
            // The invoices' delete rule wrote the row from its own cursor.
            t.refresh();
            t.last();
            if (!t.isEmpty() && t["NUMCERT"].asInteger() == n)
                t.deleteRecord();
        }
        borrada = true;
    };
    try {
        if (facturas.empty())
            borra();
        else
            sales::ConBloqueoTabla(*dm.FacturasAux, borra);
        scope.commit();
    } catch (...) {
        for (data::Dataset *d : std::initializer_list<data::Dataset *>{dm.Facturas, &t})
            if (d->editing())
                d->cancel();
        scope.rollback();
        data::WriteScope::rereadAfterRollback({obra.TabCert, obra.Certific, obra.CertificAux, obra.ResCert, obra.ResCertAux,
                                               obra.Medicert, obra.MedicertAux, dm.Facturas, dm.Saldos});
        throw;
    }
    releeTablas(dm, obra);
    return borrada;
}

} // namespace certifications
