#pragma once
// How the movements of one material are shown: each warehouse line's kind as a three-letter
// label and its quantity signed by what it did to the stock, and the filters of the list (by
// kind, by supplier, by works).

#include <QString>
#include <QStringList>

#include <optional>

namespace purchasing {

// "ENT" entry, "SAL" exit, "DEV" works return, "DOP" works return straight to the supplier,
// "DAP" warehouse return to the supplier, "INI" initial stock; empty for any other kind.
QString EtiquetaMovimiento(const QString &tipo);
// The kind of a label (the reverse of EtiquetaMovimiento); empty for an unknown label.
QString TipoDeEtiqueta(const QString &etiqueta);

// The line's quantity signed by its effect on the stored stock: entries, works returns and the
// initial stock add, exits take away, a warehouse return to the supplier takes away (it is
// stored zero or negative), and a works return straight to the supplier never passed through
// the warehouse (0). No value for an unknown kind.
std::optional<double> UnidadesMovimiento(const QString &tipo, double ud);

// The filter of the movements list. Kinds are conditions added one on another (two different
// kinds leave nothing); a supplier replaces the kinds; the works filter is on the document's
// header and goes with either.
struct FiltroMovimientos {
    QStringList tipos;
    QString proveedor;
    QString obra;
    bool activo() const { return !tipos.isEmpty() || !proveedor.isNull() || !obra.isNull(); }
    // Adds the kind of `etiqueta` (an unknown label adds nothing; false then).
    bool AnadeTipo(const QString &etiqueta);
    void Proveedor(const QString &codipro);
    void Obra(const QString &obra);
    void Limpia() { *this = {}; }
    // Whether a line of kind `tipo` and supplier `codipro` whose document's works is
    // `obraCabecera` (none when the document is missing) passes.
    bool Acepta(const QString &tipo, const QString &codipro, const std::optional<QString> &obraCabecera) const;
};

} // namespace purchasing
