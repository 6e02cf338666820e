#pragma once
// Ties the sales windows to the main window once both exist: the commands of the client
// card, banks, payment methods and currencies, and the company window's "Aplicar a
// Clientes" buttons (the VAT change of the clients).

class TDMGeneral;
class TFrmMain;

namespace sales {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm);

} // namespace sales
