/*
 * Brings a works saved with an old version stamp up to the current one. A scan of the budget rows
 * decides whether anything is to be done; the conversion then stamps the certification rows,
 * copies each one's ORDEN onto the results of the same item, and stamps the budget rows at the
 * end. ConvierteSiNecesario joins the two steps, so a works already converted costs only the scan.
 */
#include "works/TDMObraConversion.h"

#include "data/Prompt.h"
#include "works/TDMObra.h"

namespace works {

namespace {

// The last test matters when the program's own version is "4": rows stamped "4" are then current,
// while blank ones still count as old.
bool viejo(const QString &ver, const QString &version)
{
    const QString v = ver.trimmed();
    return (v == QLatin1String("4") || v.isEmpty()) && v != version;
}

void setVer(data::Dataset &ds, const QString &version)
{
    ds.edit();
    ds.fieldByName(QStringLiteral("VER")).setAsString(version);
    ds.post();
}

} // namespace

bool NecesitaConversion(TDMObra &dm, const QString &version)
{
    // A cursor of its own: the module's datasets keep their ranges and positions.
    data::Table all(*dm.DBObra, dm.PresupCalculs->tableName(), QStringLiteral("PresupCalculs"));
    all.open();
    for (all.first(); !all.eof(); all.next())
        if (viejo(all.fieldByName(QStringLiteral("VER")).asString(), version))
            return true;
    return false;
}

void ConvierteObraVersionAnterior(TDMObra &dm, const QString &version)
{
    data::Table &cert = *dm.CertificCalculs;
    data::Table &res = *dm.ResCertAux;
    data::Table &presup = *dm.PresupCalculs;

    std::unique_ptr<data::Progress> progress =
        data::prompt().beginProgress(QStringLiteral("Convirtiendo obra de versión anterior..."), 0);
    progress->setText(QStringLiteral("Presupuestos..."));

    {
        data::ControlsGuard quietCert(cert);
        data::ControlsGuard quietRes(res);
        cert.cancelRange();
        cert.setFiltered(false);
        res.cancelRange();
        res.setFiltered(false);
        progress->setMaximum(cert.recordCount());
        for (cert.first(); !cert.eof(); cert.next()) {
            setVer(cert, version);
            const QVariant orden = cert.fieldByName(QStringLiteral("ORDEN")).value();
            // The four values tie the results to the item of this certification row. No index is
            // set here, so the range relies on the one ResCertAux already carries.
            res.setRange({cert.fieldByName(QStringLiteral("NOBRA")).asString(), cert.fieldByName(QStringLiteral("NUMPRE")).asString(),
                          cert.fieldByName(QStringLiteral("MASTER")).asString(), cert.fieldByName(QStringLiteral("SUBCAP")).asString()});
            for (res.first(); !res.eof(); res.next()) {
                res.edit();
                res.fieldByName(QStringLiteral("ORDEN")).setValue(orden);
                res.post();
            }
            progress->step();
        }
        res.cancelRange();
    }

    // No cursor guard is used in this function, so all three views end without range or filter,
    // and a caller that needs its range must set it again.
    data::ControlsGuard quiet(presup);
    presup.cancelRange();
    presup.setFiltered(false);
    progress->setMaximum(presup.recordCount());
    for (presup.first(); !presup.eof(); presup.next()) {
        setVer(presup, version);
        progress->step();
    }
}

bool ConvierteSiNecesario(TDMObra &dm, const QString &version)
{
    if (!NecesitaConversion(dm, version))
        return false;
    ConvierteObraVersionAnterior(dm, version);
    return true;
}

} // namespace works
