#pragma once
// The material code a user types, wherever a material is asked for (work-report lines,
// warehouse documents).

#include <QString>

namespace core {

// Code typed for a material: padded with zeros to 15 when it reads as a whole number of the
// 32-bit range, else as typed.
QString CodigoMaterialTecleado(const QString &text);

} // namespace core
