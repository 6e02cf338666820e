#pragma once
// The filter texts of the materials list: by kind of concept, by the value of a column of the
// current material, and the family / manufacturer / description filter of its dialog. Every
// value the user typed or a cell holds goes into the text through the quoting helpers of
// xbase/FilterText.h, so an apostrophe in a description or a name can neither break the
// filter nor change it.

#include <QString>

namespace data {
class Dataset;
}

namespace purchasing {

// The kind filter of a kind button: "TIPO = '<kind>'". Kind -1 (the "all" button released)
// is a kind no material has: the list goes empty, as the user asked.
QString FiltroTipoMaterial(int tipo);

// The field and value a field filter takes from the current material for column `columna`:
// the looked-up names filter on their key (NOMPROVEEDOR on CODPROV, NOMFAMILIA on FAMILIA,
// NOMSUBFAM on SUBFAM), a stored text column on its own value. Empty field: the column takes
// no part (not text).
struct CampoFiltro {
    QString campo, valor;
};
CampoFiltro CampoFiltroMaterial(data::Dataset &materiales, const QString &columna);

// The condition "(FIELD = value)" added to the active filter: `activo` + " AND " + it when a
// filter is on, else the condition alone.
QString AnadeCondicion(const QString &activo, bool filtrado, const QString &campo, const QString &valor);

// What the filter dialog gives: family and sub-family codes, manufacturer, description words.
struct FiltroFamilias {
    QString familia, subFamilia, fabricante, descripcion;
    bool distingueMayusculas = false;
    bool vacio() const { return familia.isEmpty() && subFamilia.isEmpty() && fabricante.isEmpty() && descripcion.isEmpty(); }
};
// The filter text for `f` over the active filter (`actual`, switched on or not): a family
// replaces any earlier filter; sub-family, manufacturer and description are joined to what is
// there with AND. A description not told apart by case is found however it is written
// ("cemento" finds "CEMENTO", "cemento" and "Cemento").
QString ConstruyeFiltroFamilias(const QString &actual, bool filtrado, const FiltroFamilias &f);

// A supplier code typed in the list: left-padded with zeros to five characters ("12" gives
// "00012"); empty stays empty.
QString RellenaCodigoProveedor(const QString &codigo);

} // namespace purchasing
