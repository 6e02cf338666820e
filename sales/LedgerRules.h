#pragma once
// Rules of the ledger of account entries (Saldos.dbf) and of the due dates
// (Vencimientos.dbf), hooked onto the general data module's datasets by WireGeneral.
//
// The delete rule of the entries reads the dataset's Tag: 0 asks first, 1 does not ask,
// 9 skips every check (bulk work), any other value only unlinks supply lines.

class TDMGeneral;

namespace data {
class Dataset;
class Field;
} // namespace data

namespace sales {

void SaldosNewRecord(TDMGeneral &dm, data::Dataset &ds);
void SaldosCalcFields(TDMGeneral &dm, data::Dataset &ds);
void SaldosBeforeDelete(TDMGeneral &dm, data::Dataset &ds);

void VencimientosNewRecord(TDMGeneral &dm, data::Dataset &ds);
void VencimientosBeforeDelete(TDMGeneral &dm, data::Dataset &ds);
// NOMPROVEEDOR: the name of the due date's account, a client's or a supplier's by its kind.
void VencimientosAuxCalcFields(TDMGeneral &dm, data::Dataset &ds);
// The paid mark of a due date changed (VencimientosAux's PAGAT).
void VencimientosAuxPAGATChange(TDMGeneral &dm, data::Field &field);

} // namespace sales
