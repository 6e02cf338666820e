// Built only by the rules_refuse_widgets test, which expects this file NOT to compile:
// a rules library reaching for Qt Widgets must be stopped by the build.
#include <QtWidgets/QWidget>
int probe() { return sizeof(QWidget); }
