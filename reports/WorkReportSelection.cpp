/*
 * Judges one row at a time, whether a report or one of its lines, reading fields by name through
 * the caller's accessor, so the same tests serve any source of rows. Each test drops out at the
 * first criterion that fails, and an empty text criterion restricts nothing.
 */
#include "reports/WorkReportSelection.h"

namespace reports {

namespace {

QString texto(const CampoFila &campo, const char *nombre)
{
    return campo(nombre).toString().trimmed();
}

} // namespace

bool SeleccionPartes::parte(const CampoFila &campo) const
{
    if (!numPre.isEmpty() && texto(campo, "NUMPRE") != numPre.trimmed())
        return false;
    if (!tipo.isEmpty() && texto(campo, "TIPO") != tipo)
        return false;
    const bool fact = campo("FACT").toBool();
    if ((estado == 0 && fact) || (estado == 1 && !fact))
        return false;
    // The limit day itself is kept, and so is an invoiced report without a valid DATAFACT.
    if (limiteFacturacion.isValid() && fact) {
        const QDate f = campo("DATAFACT").toDate();
        if (f.isValid() && f > limiteFacturacion)
            return false;
    }
    return true;
}

bool SeleccionPartes::personalResumen(const CampoFila &campo) const
{
    // With a note, the first test checks the note alone and the second adds the people; without
    // one, both give the same answer.
    return personalListado(campo) && personalSinNota(campo);
}

bool SeleccionPartes::personalListado(const CampoFila &campo) const
{
    if (nota.isEmpty())
        return personalSinNota(campo);
    // The note is matched as written, whatever it holds.
    return campo("NOTALIN").toString().trimmed() == nota.trimmed();
}

bool SeleccionPartes::personalSinNota(const CampoFila &campo) const
{
    const QString codi = texto(campo, "CODI");
    // Codes compare as text with both ends included: from "1" to "2", the code "10" passes.
    if (!desdeTrabajador.isEmpty() && !hastaTrabajador.isEmpty() && (codi < desdeTrabajador || codi > hastaTrabajador))
        return false;
    const QString prosubc = texto(campo, "PROSUBC");
    if (!industrial.isEmpty() && prosubc != industrial)
        return false;
    return subcontrata.isEmpty() || prosubc == subcontrata;
}

bool SeleccionPartes::material(const CampoFila &campo) const
{
    const QString cod = texto(campo, "CODMAT");
    if ((!desdeMaterial.isEmpty() && cod < desdeMaterial) || (!hastaMaterial.isEmpty() && cod > hastaMaterial))
        return false;
    // With both price flags set, only lines with both prices at zero pass.
    if (soloPvpCero && campo("PREUFACT").toDouble() != 0)
        return false;
    return !soloCosteCero || campo("PREUCOST").toDouble() == 0;
}

bool SeleccionPartes::industrialLinea(const CampoFila &campo) const
{
    return industrial.isEmpty() || texto(campo, "CODPROV") == industrial;
}

} // namespace reports
