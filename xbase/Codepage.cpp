/*
 * Converts whole strings between UTF-8 and single-byte table text, and changes case one
 * Windows-1252 byte at a time. Going out, each UTF-8 sequence is decoded to a code point, checked,
 * and looked up in the Windows-1252 table; the first bad sequence or unmappable character ends the
 * call with an exception, so no partial result is returned. Coming in, a high byte indexes the
 * table of the chosen code page and the code point found is re-encoded as UTF-8. The functions
 * share only constant tables, so calls do not depend on one another.
 */
#include "xbase/Codepage.h"

#include "xbase/Error.h"

#include <cstdio>

namespace xbase {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five undefined bytes map to the C1 control of the
// same number so that every byte survives a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// OEM 850 bytes 0x80..0xFF (the older version's tables; read only).
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// The lead byte carries the sequence length and the top bits, and each following byte carries six
// more under the mark 0x80. For example 0x20AC becomes E2 82 AC. No check for surrogates or values
// past 0x10FFFF is made here, so `cp` must already be a valid code point.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// -1 when Windows-1252 has no byte for `cp`.
int cp1252FromCodepoint(char32_t cp)
{
    // In these ranges the byte and the code point are the same number. The gap 0x80 to 0x9F must
    // go through the table: U+20AC sits at index 0 and gives 0x80, U+0081 gives 0x81, but U+0080
    // has no entry and yields -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp)
            return 0x80 + i;
    return -1;
}

// An empty context adds nothing, so callers can append the result to a message without testing it
// first.
std::string where(std::string_view context)
{
    return context.empty() ? std::string() : " en " + std::string(context);
}

} // namespace

uint8_t cp1252Upper(uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 0x20);
    // Accented letters sit 0x20 above their capitals, so 0xE1 becomes 0xC1. 0xF7 is the division
    // sign and has no case; 0xDF (ß) lies below the range and stays as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return uint8_t(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    // Subtracting 0x20 here would give 0xDF, which is ß, so this letter needs its own entry.
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
    }
}

uint8_t cp1252Lower(uint8_t c)
{
    if (c >= 'A' && c <= 'Z')
        return uint8_t(c + 0x20);
    // Mirror of the range in cp1252Upper: 0xD7 is the multiplication sign, and stopping at 0xDE
    // keeps ß from turning into ÿ.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return uint8_t(c + 0x20);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

std::string utf8ToCp1252(std::string_view utf8, std::string_view context)
{
    std::string out;
    // Every character takes at least one byte in UTF-8 and exactly one in the result, so the
    // output cannot outgrow this reservation.
    out.reserve(utf8.size());
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            // Texts are mostly ASCII: a run of it goes over at once, not byte by byte.
            const auto *run = p;
            while (run < end && *run < 0x80)
                ++run;
            out.append(reinterpret_cast<const char *>(p), size_t(run - p));
            p = run;
            continue;
        }
        // The lead byte tells how many continuation bytes follow. A stray continuation byte or a
        // lead of 0xF8 and above gives -1, which makes `ok` false below before `cp` is used.
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // Requires the whole sequence to lie inside the input, so the loop never reads past `end`
        // when the text is cut in mid-character.
        bool ok = extra > 0 && end - p > extra;
        for (int i = 1; ok && i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms and surrogates are not text either.
        if (ok && ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
                   (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok)
            throw Error("Texto con una secuencia UTF-8 no válida" + where(context));
        // C3 A9, for instance, has been decoded as (0x03 << 6) | 0x29 = 0xE9 and is stored as the
        // byte 0xE9.
        int b = cp1252FromCodepoint(cp);
        if (b < 0) {
            // The sequence has passed validation, so these bytes form one whole character and the
            // message remains valid UTF-8.
            std::string shown(reinterpret_cast<const char *>(p), size_t(extra + 1));
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(cp));
            throw Error("El carácter \"" + shown + "\" (" + code +
                        ") no se puede guardar" + where(context) +
                        ": la tabla usa el juego de caracteres Windows-1252");
        }
        out += char(b);
        p += extra + 1;
    }
    return out;
}

std::string toUtf8(std::string_view bytes, Codepage cp)
{
    std::string out;
    // Only a first guess: a high byte grows to two or three bytes, and the string reallocates if
    // the text holds many of them.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (cp == Codepage::Oem850)
            appendUtf8(out, kCp850High[c - 0x80]);
        else if (c < 0xA0)
            appendUtf8(out, kCp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

} // namespace xbase
