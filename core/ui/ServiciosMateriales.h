#pragma once
// The material search and the material card, which the purchasing windows bring. Windows of
// the subsystems below purchasing (budgets, price base, certifications) reach them through
// here; the purchasing subsystem fills the hooks when it wires the main window.

#include <QString>

#include <functional>

class QWidget;

struct ServiciosMateriales {
    // The modal material search, restricted to `familia` when given and starting at the
    // description `texto`: the code chosen, empty when cancelled.
    std::function<QString(QWidget *parent, const QString &familia, const QString &texto)> busca;
    // The material card on `codigo` (empty: where the materials stand); `nuevo` starts a new
    // material once shown; `modal` shows it on its own, answering whether it closed with OK.
    std::function<bool(const QString &codigo, bool nuevo, bool modal)> muestra;
};

ServiciosMateriales &serviciosMateriales();

// The search, or an empty code when the program has no materials windows.
QString BuscaMaterial(QWidget *parent, const QString &familia = {}, const QString &texto = {});
// The card, or false when the program has no materials windows.
bool MuestraMateriales(const QString &codigo, bool nuevo = false, bool modal = false);
