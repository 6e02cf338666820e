/*
 * Keeps a client's price list per category and turns a client into a supplier. PreciosDelCliente
 * starts from each profession's own price and lays the client's rows over it; GuardaPreciosCliente
 * goes the other way, replacing all the client's rows with the list it is given.
 * CreaProveedorDeCliente runs PuedeCrearProveedor first, and both read the client on which the
 * shared Clientes cursor stands, so the caller must place it beforehand.
 */
#include "sales/ClientPrices.h"

#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "purchasing/SupplierRules.h"

namespace sales {

namespace {

// Client first, then category, so a range can take a whole client or one of its categories; within
// a category the rows follow the application date.
const QString kOrdenPrecios = QStringLiteral("CODICLI;CODGRP;FECAPLIC");

// GuardaPreciosCliente fills this by position, so reordering the fields would silently swap values
// of the same type.
struct FilaGuardada {
    QString codGrp, tipo;
    double dto = 0, precio = 0;
    QDate fecAplic, fecVto;
};

void escribeFila(data::Dataset &p, const QString &codCli, const FilaGuardada &f)
{
    p.append();
    p.fieldByName(QStringLiteral("CODICLI")).setAsString(codCli);
    p.fieldByName(QStringLiteral("CODGRP")).setAsString(f.codGrp);
    p.fieldByName(QStringLiteral("TIPO")).setAsString(f.tipo);
    p.fieldByName(QStringLiteral("DTO")).setAsFloat(f.dto);
    p.fieldByName(QStringLiteral("PRECIO")).setAsFloat(f.precio);
    // An invalid date is not written at all; the field keeps what the append gave it.
    if (f.fecAplic.isValid())
        p.fieldByName(QStringLiteral("FECAPLIC")).setAsDateTime(f.fecAplic);
    if (f.fecVto.isValid())
        p.fieldByName(QStringLiteral("FECVTO")).setAsDateTime(f.fecVto);
    p.post();
}

} // namespace

QVector<PrecioCategoria> PreciosDelCliente(TDMGeneral &dm, const QString &codCli)
{
    QVector<PrecioCategoria> out;
    {
        data::Dataset &prof = *dm.ProfesionesAux;
        data::CursorGuard keep(prof);
        prof.setFiltered(false);
        prof.cancelRange();
        for (prof.first(); !prof.eof(); prof.next()) {
            PrecioCategoria p;
            p.codCate = prof["CODI"].asString();
            p.nomCate = prof["DESCRIPCIO"].asString();
            // The profession's price is the default, kept when the client has no row for the
            // category.
            p.precio = prof.fieldByName(QStringLiteral("PFACT")).asFloat();
            out.push_back(p);
        }
    }
    data::Dataset &pc = *dm.PrecCli;
    data::CursorGuard keep(pc);
    pc.setFiltered(false);
    pc.cancelRange();
    pc.setIndexFieldNames(kOrdenPrecios);
    for (PrecioCategoria &p : out) {
        pc.setRange({codCli, p.codCate});
        if (pc.isEmpty())
            continue;
        // If a category has several rows, the first in FECAPLIC order is the one read.
        pc.first();
        p.dto = pc.fieldByName(QStringLiteral("DTO")).asFloat();
        p.precio = pc.fieldByName(QStringLiteral("PRECIO")).asFloat();
        const QDate fecha = pc.fieldByName(QStringLiteral("FECAPLIC")).asDate();
        if (fecha.isValid())
            p.fecAplic = fecha;
    }
    pc.cancelRange();
    return out;
}

void GuardaPreciosCliente(TDMGeneral &dm, const QString &codCli, const QVector<PrecioCategoria> &precios)
{
    data::Dataset &pc = *dm.PrecCli;
    pc.checkBrowseMode();
    pc.setFiltered(false);
    pc.setIndexFieldNames(kOrdenPrecios);
    // The range on the client alone is what confines the deletion below to this client's rows.
    pc.setRange({codCli});
    // A client is never left with half a price list: when a write fails, what this save wrote
    // goes and the rows it had come back.
    data::WriteScope scope(QStringLiteral("Precios del cliente"));
    try {
        data::deleteRows(pc);
        // A zero price writes no row, so the category's discount is not kept and the next read
        // shows the profession's price. A list read and saved unchanged also stores the defaults:
        // a category at 18 without a row gets its own row at 18, and no longer follows PFACT.
        for (const PrecioCategoria &p : precios)
            if (p.precio != 0)
                escribeFila(pc, codCli, {p.codCate, QString(), p.dto, p.precio, p.fecAplic, QDate()});
        scope.commit();
    } catch (...) {
        // The order matters: a row still being written is dropped first, then the scope undoes the
        // completed writes, and only then is the cursor reread. The error goes on to the caller.
        if (pc.editing())
            pc.cancel();
        scope.rollback();
        pc.cancelRange();
        data::WriteScope::rereadAfterRollback({&pc});
        throw;
    }
    pc.cancelRange();
}

void BorraPreciosCliente(TDMGeneral &dm, const QString &codCli)
{
    data::Dataset &pc = *dm.PrecCli;
    pc.checkBrowseMode();
    pc.setFiltered(false);
    pc.setIndexFieldNames(kOrdenPrecios);
    pc.setRange({codCli});
    try {
        data::deleteRows(pc);
    } catch (...) {
        // The range is lifted on failure as well as on success, because PrecCli is shared and a
        // range left on would hide the other clients' rows.
        pc.cancelRange();
        throw;
    }
    pc.cancelRange();
}

bool CategoriaConProveedores(TDMGeneral &dm, const QString &categ)
{
    data::Dataset &aux = *dm.ProveedoresAux;
    data::CursorGuard keep(aux);
    aux.setFiltered(false);
    aux.setIndexFieldNames(QStringLiteral("CATEG;NOM"));
    // CATEG leads the order, so a range on it alone finds the suppliers of the category whatever
    // their name.
    aux.setRange({categ});
    const bool any = !aux.isEmpty();
    aux.cancelRange();
    aux.setIndexFieldNames(QStringLiteral("CODI"));
    return any;
}

bool PuedeCrearProveedor(TDMGeneral &dm)
{
    const QString cif = (*dm.Clientes)["CIF"].asString().trimmed();
    if (cif.isEmpty()) {
        data::prompt().error(QStringLiteral("No se puede convertir en Proveedor un Clienet sin CIF."), data::caption::Error);
        return false;
    }
    data::Dataset &aux = *dm.ProveedoresAux;
    bool exists = false;
    {
        // The block puts the guard out of scope before any message is shown, so the cursor is not
        // left displaced while the user reads it.
        data::CursorGuard keep(aux);
        aux.setFiltered(false);
        aux.cancelRange();
        aux.setIndexFieldNames(QStringLiteral("CIF"));
        exists = aux.findKey({cif});
        aux.setIndexFieldNames(QStringLiteral("CODI"));
    }
    if (exists) {
        data::prompt().error(QStringLiteral("El NIF/CIF ya está asignado a un Proveedor. No puede darse de alta."),
                             data::caption::Error);
        return false;
    }
    return true;
}

QString CreaProveedorDeCliente(TDMGeneral &dm, const QString &categ)
{
    // An empty result means refused; PuedeCrearProveedor has already told the user why.
    if (!PuedeCrearProveedor(dm))
        return {};
    data::Dataset &cli = *dm.Clientes;
    data::Dataset &prov = *dm.Proveedores;
    prov.checkBrowseMode();
    prov.append();
    try {
        purchasing::ProveedoresCODISetText(dm, prov.fieldByName(QStringLiteral("CODI")), QString());
        // Copies as text the fields that have the same name in both tables; one missing on either
        // side is skipped. CODI is not in the list, so the supplier does not take the client's
        // code.
        for (const char *f : {"NOM", "NOMCOM", "DIRECCIO", "CP", "POBLACIO", "CONTACTO", "CIF", "TEL1", "TEL2", "FAX", "MOVIL1",
                              "MOVIL2", "EMAIL", "URL", "ETIQUETA", "FPAGO", "PROVINCIA"})
            if (data::Field *src = cli.findField(QLatin1String(f)))
                if (data::Field *dst = prov.findField(QLatin1String(f)))
                    dst->setAsString(src->asString());
        prov.fieldByName(QStringLiteral("CATEG")).setAsString(categ);
        prov.post();
    } catch (...) {
        // Drops the appended row if it was not saved, so that Proveedores is not left in insert
        // mode, and passes the error on.
        if (prov.editing())
            prov.cancel();
        throw;
    }
    // Read after the post, from the row just saved.
    return prov["CODI"].asString();
}

} // namespace sales
