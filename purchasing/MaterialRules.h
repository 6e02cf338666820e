#pragma once
// Rules of the material cards (Materiales.dbf), their decomposition lines (MATDESCOMP.dbf),
// manufacturers (FABRICANTES.dbf), families (Familias.dbf) and sub-families
// (SubFamilias.dbf), hooked on the general module's datasets by WireMateriales. Every window
// that edits these tables relies on them instead of repeating them.

#include <QString>

#include <functional>

class TDMGeneral;

namespace data {
class Dataset;
class Field;
}

namespace purchasing {

// The family picker of a new material: leaves the general module's Familias on the family
// chosen and answers true, false when cancelled. The program's windows set it; without it a
// new material cannot be made.
extern std::function<bool(TDMGeneral &dm, const QString &caption)> EligeFamiliaMaterial;
// Told after a new material got its code (the material card moves its focus on).
extern std::function<void()> MaterialCodificado;
// Told when a new family row starts (the families window moves its grid to the code column).
extern std::function<void()> FamiliaNueva;

// The next code of family `familia`: the family code followed by "00001" for its first
// material, else the last numeric code of the family plus one, both zero-padded to 15.
QString NuevoCodigoMaterial(TDMGeneral &dm, const QString &familia);

// A code typed into a material's CODI: digits only are zero-padded to 15; an existing code
// moves the materials there (dropping an edit), an unknown one becomes the new row's code.
void MaterialesCODISetText(TDMGeneral &dm, data::Field &field, const QString &text);
// A manufacturer's code (CODI2) or a supplier's reference (REFPRO) belongs to one material.
void MaterialesCODI2SetText(TDMGeneral &dm, data::Field &field, const QString &text);

void MaterialesNewRecord(TDMGeneral &dm, data::Dataset &ds);
// The modification date of a changed price; a new material saved with its code checked free
// under the table lock (the family's next free code when a workstation took it meanwhile).
void MaterialesBeforePost(TDMGeneral &dm, data::Dataset &ds);
void MaterialesAfterPost(TDMGeneral &dm, data::Dataset &ds);
void MaterialesBeforeDelete(TDMGeneral &dm, data::Dataset &ds);

// Adds up the decomposition lines of the current material into its cost and sale prices.
void DescMaterialesTotales(TDMGeneral &dm);

// The stock of the current material rebuilt from its warehouse lines (lines without a date
// take their document's): the first initial-stock line's units, plus every other line as its
// post moved the stock (entries, works returns and returns to the supplier, less exits). The material is left in edit with the total in STOCK, not posted.
double RecalculaExistencias(TDMGeneral &dm);

void FamiliasCODISetText(TDMGeneral &dm, data::Field &field, const QString &text);
void SubFamiliasCODISetText(TDMGeneral &dm, data::Field &field, const QString &text);

// Hooks the rules above on the general module's datasets.
void WireMateriales(TDMGeneral &dm);

} // namespace purchasing
