#pragma once
// The material search and the material card, which the purchasing windows bring (the
// purchasing services, core::servicios().compras, core/Servicios.h). Windows of the
// subsystems below purchasing (budgets, price base, certifications) reach them through here.

#include <QString>

#include <functional>

class QWidget;
namespace data {
class Connection;
class Dataset;
} // namespace data

// The search, or an empty code when the program has no materials windows.
QString BuscaMaterial(QWidget *parent, const QString &familia = {}, const QString &texto = {});
// The card, or false when the program has no materials windows.
bool MuestraMateriales(const QString &codigo, bool nuevo = false, bool modal = false);

// Runs a data step with the calling window's own handling of errors.
using EjecutaDatos = std::function<void(const std::function<void()> &)>;

// The search on a decomposition line's code: on an empty list a line is started; the search
// opens on the line's description and the code chosen goes through the line's code rule.
// The code chosen, empty when cancelled.
QString BuscaMaterialLinea(QWidget *parent, data::Dataset &lineas, const EjecutaDatos &ejecuta);
// The material card on the current line's code, when that code is a material of the catalogue
// of `general`; false otherwise.
bool MuestraMaterialLinea(data::Connection &general, data::Dataset &lineas, const EjecutaDatos &ejecuta);
