#pragma once
// The works the cost windows open on: the current works of the program, or the one the user
// picks in "Búsqueda de Obras".

#include <QString>

class QWidget;
class TDMGeneral;

namespace costs {

// "Búsqueda de Obras" over the works register: the code chosen, empty on cancel. An empty
// register is told ("El Fichero de Obras está Vacio") and gives empty.
QString BuscaObraCostes(QWidget *parent, TDMGeneral &dm);

// TDMGeneral::ObraActual when set, else the search above.
QString ObraParaCostes(QWidget *parent, TDMGeneral &dm);

// The works folder of `obra` and its name; refused (core::Refusal, naming the code) when the code
// is no works of the register or its folder cannot be reached.
QString CarpetaObraCostes(TDMGeneral &dm, const QString &obra, QString *nombre = nullptr);

} // namespace costs
