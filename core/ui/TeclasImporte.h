#pragma once
// The keys of the numeric boxes of amounts: amounts are typed with the decimal comma, and
// the point of the numeric keypad gives it; Ctrl+F10 opens the calculator on a bound box's value.

class DBEditNum;
class QEvent;
class QObject;
class TEditorNum;

namespace core {

// For an event filter on `caja`: a point typed becomes a comma (any numeric box); on a bound box,
// Ctrl+F10 opens the calculator in euros on its field's value and writes back what it gives,
// putting the row into edit state. True when the key was taken.
bool TeclaImporte(TEditorNum *caja, QEvent *e);

} // namespace core
