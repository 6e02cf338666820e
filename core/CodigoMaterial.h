#pragma once
// The material code a user types, wherever a material is asked for (work-report lines,
// warehouse documents).

#include <QString>

namespace core {

// The code of a line without a material card (a free line).
inline const QString kMaterialLibre = QStringLiteral("000000000000000");

// Code typed for a material: padded with zeros to 15 when it reads as a whole number of the
// 32-bit range, else as typed.
QString CodigoMaterialTecleado(const QString &text);

} // namespace core
