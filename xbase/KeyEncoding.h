#pragma once
// Index key bytes. Keys compare as unsigned bytes (memcmp), so every value is turned
// into bytes whose machine order is the value order:
//  - character keys: their Windows-1252 bytes, padded with blanks to the key length;
//  - numeric, integer, double and date keys: 8 bytes, the IEEE double in big-endian
//    order with the sign bit set for values >= 0 and every bit inverted for negative
//    ones; dates are their Julian day number (a blank date is 0, before every date).
// These are the bytes the compound index format keeps on disk, so other xBase tools
// read our files and we theirs.

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

// The kind of a tag's key; decides the byte that fills its trailing positions
// (blank for character keys, zero for the 8-byte numeric form).
enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D' };

inline uint8_t keyPadByte(KeyType t) { return t == KeyType::Character ? 0x20 : 0x00; }

constexpr size_t kNumericKeyLength = 8;

// `bytes` cut or blank-padded to `length`.
std::string encodeCharKey(std::string_view bytes, size_t length);
// The 8-byte order-preserving form of a number.
std::string encodeNumberKey(double value);
void encodeNumberKey(double value, uint8_t *out8);
double decodeNumberKey(const uint8_t *in8);
// Day numbers of the proleptic Gregorian calendar (2000-01-01 = 2451545), the one place
// dates become numbers for keys, expressions and values. An invalid date gives 0 (the
// blank date); 0 or less gives 0/0/0 back.
bool validDate(int year, int month, int day);
int32_t julianDay(int year, int month, int day);
void fromJulianDay(int32_t jd, int &year, int &month, int &day);
// "YYYYMMDD" (as stored in a D field) to a day number; blanks or an invalid date give 0.
int32_t julianFromDbf(const char *yyyymmdd);
// A date key from "YYYYMMDD" (all blank, empty or invalid: the blank date).
std::string encodeDateKey(std::string_view yyyymmdd);
std::string encodeDateKey(int32_t julian);

} // namespace xbase
