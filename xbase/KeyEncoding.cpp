#include "xbase/KeyEncoding.h"

#include <bit>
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
    // Most significant byte first: one store (this runs for every numeric and date key).
    if constexpr (std::endian::native == std::endian::little)
        bits = __builtin_bswap64(bits);
    std::memcpy(out8, &bits, 8);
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

// The one conversion between calendar dates and day numbers, for keys, expressions and
// values alike: a date must give the same number, and so the same key, whichever way it
// comes in.
bool validDate(int y, int m, int d)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

int32_t julianDay(int y, int m, int d)
{
    if (!validDate(y, m, d))
        return 0;
    // Fliegel and Van Flandern's integer form of the Gregorian calendar.
    int a = (14 - m) / 12;
    int yy = y + 4800 - a;
    int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void fromJulianDay(int32_t jd, int &year, int &month, int &day)
{
    if (jd <= 0) {
        year = month = day = 0;
        return;
    }
    int64_t a = int64_t(jd) + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    day = int(e - (153 * m + 2) / 5 + 1);
    month = int(m + 3 - 12 * (m / 10));
    year = int(100 * b + d - 4800 + m / 10);
}

namespace {

// The day number of 1 January of every year a stored date can name (and of the year after
// the last), so that reading a stored date, which every date key of every row an index is
// built from does, is a few lookups; filled from julianDay, the one conversion.
struct YearStarts {
    int32_t start[10001];
    YearStarts()
    {
        start[0] = 0;
        for (int y = 1; y <= 10000; ++y)
            start[y] = y <= 9999 ? julianDay(y, 1, 1) : julianDay(9999, 12, 31) + 1;
    }
};

const int32_t *yearStarts()
{
    static const YearStarts t;
    return t.start;
}

// Days before each month, in a common and in a leap year.
constexpr int16_t kDaysBefore[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                        {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

} // namespace

int32_t julianFromDbf(const char *s)
{
    // The eight digits checked together, without a branch for each.
    unsigned v[8];
    bool digits = true;
    for (int i = 0; i < 8; ++i) {
        v[i] = unsigned(uint8_t(s[i])) - unsigned('0');
        digits &= v[i] <= 9;
    }
    if (!digits)
        return 0;
    const unsigned y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], m = v[4] * 10 + v[5], d = v[6] * 10 + v[7];
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return 0;
    const int32_t *starts = yearStarts();
    const int leap = starts[y + 1] - starts[y] == 366;
    const unsigned before = unsigned(kDaysBefore[leap][m - 1]);
    if (d > unsigned(kDaysBefore[leap][m]) - before)
        return 0;
    return starts[y] + int32_t(before + d - 1);
}

std::string encodeDateKey(int32_t julian) { return encodeNumberKey(double(julian)); }

std::string encodeDateKey(std::string_view s)
{
    return encodeDateKey(s.size() < 8 ? int32_t(0) : julianFromDbf(s.data()));
}

} // namespace xbase
