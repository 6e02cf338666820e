#pragma once
// Rules of the client register (CLIENTES.dbf), the contacts' further addresses
// (DIRECCIONES.dbf), the categories, and the bulk change of the clients' default VAT rate.
// Hooked onto the general data module's datasets by WireGeneral.

#include "core/Enlaces.h"

#include <QString>
#include <functional>

class TDMGeneral;

namespace data {
class Dataset;
class Field;
} // namespace data

namespace sales {

// Window hooks the client card sets while it exists: whether it is open with Tag 0 (new rows
// get their code then), and the focus moves after a new client or address.
struct ClientCardHooks {
    std::function<bool()> fichaAbierta;
    std::function<void()> focoNombre;
    std::function<void()> focoTituloDireccion;
    std::function<void()> focoTituloDireccionProveedor;
};
ClientCardHooks &clientCardHooks();

// The next free client code: one more than the last stored code that is a whole number,
// five characters ("00001" on an empty table or when no stored code is a number). Codes with
// letters are passed over; the walk back stops at the first row.
QString SiguienteCodigoCliente(data::Dataset &clientesAux);

void ClientesNewRecord(TDMGeneral &dm, data::Dataset &ds);
// A new client is saved with its code checked free under the table lock (another code when a
// workstation took it meanwhile, said to the user).
void ClientesBeforePost(TDMGeneral &dm, data::Dataset &ds);
// A code typed into the client's code field (empty: the next code).
void ClientesCODISetText(TDMGeneral &dm, data::Field &field, const QString &text);
// A tax id typed into the client's CIF field.
void ClientesCIFSetText(TDMGeneral &dm, data::Field &field, const QString &text);
void ClientesBeforeDelete(TDMGeneral &dm, data::Dataset &ds);
void ClientesAfterScroll(TDMGeneral &dm, data::Dataset &ds);
void DireccionesNewRecord(TDMGeneral &dm, data::Dataset &ds);
void DireccionesBeforeDelete(TDMGeneral &dm, data::Dataset &ds);
void CategoriasBeforeDelete(TDMGeneral &dm, data::Dataset &ds);

// Every client whose default VAT equals `viejo` gets `nuevo`, with progress. Returns how
// many were changed.
int CambiaIvaClientes(TDMGeneral &dm, double viejo, double nuevo);

// The client card's label text from the client's data (six lines).
QString EtiquetaCliente(data::Dataset &clientes);

// The card's web and mail links.
using core::EnlaceCorreo;
using core::EnlaceWeb;

} // namespace sales
