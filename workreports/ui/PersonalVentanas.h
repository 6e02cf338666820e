#pragma once
// How the personnel windows reach one another: the worker card opens the worker's advances and
// safety lists, and closes an advances window left open on the worker it closes on.

#include <QString>

#include <functional>

class QWidget;

namespace workreports {

struct VentanasPersonalUi {
    std::function<void(QWidget *from, const QString &codi)> anticipos;
    std::function<void(QWidget *from, const QString &codi)> formacion;
    std::function<void(const QString &codi)> cierraAnticipos;
    std::function<void(QWidget *from, const QString &codi)> ficha;
};
VentanasPersonalUi &ventanasPersonalUi();

} // namespace workreports
