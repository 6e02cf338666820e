#pragma once
// Character sets of the table files. Our tables hold Windows-1252 bytes; the older
// version's tables hold OEM 850 bytes. Everything above the storage engine speaks UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

enum class Codepage { Windows1252, Oem850 };

// Upper and lower case as Windows-1252 defines them (á <-> Á, ñ <-> Ñ, š <-> Š ...).
uint8_t cp1252Upper(uint8_t c);
uint8_t cp1252Lower(uint8_t c);

// UTF-8 to Windows-1252 bytes. A character that Windows-1252 cannot hold raises
// xbase::Error naming it (and `context`, e.g. "Partes.dbf.DESCRIP"); nothing is replaced silently.
std::string utf8ToCp1252(std::string_view utf8, std::string_view context = {});
// Windows-1252 or OEM 850 bytes to UTF-8 (every byte has a meaning; undefined 1252 bytes
// map to the C1 control of the same number).
std::string toUtf8(std::string_view bytes, Codepage cp = Codepage::Windows1252);

} // namespace xbase
