#pragma once
// The company's "Usar [Intro] por [Tabulador]" (INTROTAB) and the program's one Enter-as-Tab
// switch. The start-up turns the switch from the setting; the windows that follow the setting
// turn it again each time they become active, so that a change of the company row since then,
// or a window that switched it off for itself, does not decide how Enter behaves in them.

class QWidget;
class TCtrlxTAB;

namespace data {
class Dataset;
}

namespace widgets {

// The program's one switch (a child of the application), made on first use.
TCtrlxTAB *SwitchIntroTab();
void AplicaIntroTab(bool on);
// The setting as the company row `configuracion` holds it now (off without a row).
bool IntroTabDeEmpresa(data::Dataset *configuracion);
// From now on, each activation of `window` (as an MDI child or on its own) turns the switch
// from `configuracion`'s INTROTAB.
void SigueIntroTab(QWidget *window, data::Dataset *configuracion);

} // namespace widgets
