#include "xbase/KeyEncoding.h"

#include <cstring>

namespace xbase {

std::string encodeCharKey(std::string_view bytes, size_t length)
{
    std::string out(bytes.substr(0, length));
    out.resize(length, ' ');
    return out;
}

void encodeNumberKey(double value, uint8_t *out8)
{
    if (value == 0)
        value = 0; // -0.0 and 0.0 must give the same key
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    if (bits & 0x8000000000000000ull)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ull;
    for (int i = 7; i >= 0; --i) {
        out8[i] = uint8_t(bits & 0xff);
        bits >>= 8;
    }
}

std::string encodeNumberKey(double value)
{
    std::string out(8, '\0');
    encodeNumberKey(value, reinterpret_cast<uint8_t *>(out.data()));
    return out;
}

double decodeNumberKey(const uint8_t *in8)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | in8[i];
    if (bits & 0x8000000000000000ull)
        bits &= ~0x8000000000000000ull;
    else
        bits = ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

int32_t julianDay(int y, int m, int d)
{
    // Fliegel and Van Flandern's integer form of the Gregorian calendar.
    int a = (14 - m) / 12;
    int yy = y + 4800 - a;
    int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void fromJulianDay(int32_t jd, int &year, int &month, int &day)
{
    int a = jd + 32044;
    int b = (4 * a + 3) / 146097;
    int c = a - 146097 * b / 4;
    int d = (4 * c + 3) / 1461;
    int e = c - 1461 * d / 4;
    int m = (5 * e + 2) / 153;
    day = e - (153 * m + 2) / 5 + 1;
    month = m + 3 - 12 * (m / 10);
    year = 100 * b + d - 4800 + m / 10;
}

std::string encodeDateKey(int32_t julian) { return encodeNumberKey(double(julian)); }

std::string encodeDateKey(std::string_view s)
{
    if (s.size() < 8 || s.find_first_not_of(' ') == std::string_view::npos)
        return encodeDateKey(int32_t(0));
    auto num = [&](size_t pos, size_t n) {
        int v = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    int y = num(0, 4), m = num(4, 2), d = num(6, 2);
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31)
        return encodeDateKey(int32_t(0));
    return encodeDateKey(julianDay(y, m, d));
}

} // namespace xbase
