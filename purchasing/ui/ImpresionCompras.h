#pragma once
// Printing what a purchasing window shows (its materials, a material's lines, a works' offers,
// a supplier) through the reports subsystem (core::servicios().informes.imprimeAsunto).

#include <QVariantHash>

#include <functional>

class QWidget;
class TMdiChild;

namespace purchasing {

// The chooser on report type `tipo` for `asunto`; nothing in a program without reports.
void ImprimeAsunto(QWidget *parent, int tipo, const QVariantHash &asunto);
// The window's print drop-down (the main print button's while it is active): the catalogue's
// reports of type `tipo`, each previewing what `asunto` gives at the moment it is chosen.
void MenuImpresion(TMdiChild &ventana, int tipo, std::function<QVariantHash()> asunto);

} // namespace purchasing
