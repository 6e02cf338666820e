#include "data/RecordCodec.h"

#include <gtest/gtest.h>

#include <QString>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

xbase::FieldDesc field(xbase::FieldType type, uint16_t length, uint8_t decimals = 0)
{
    xbase::FieldDesc d;
    d.name = "CAMPO";
    d.type = type;
    d.length = length;
    d.decimals = decimals;
    d.offset = 1;
    return d;
}

std::string bytes(const std::vector<uint8_t> &record, const xbase::FieldDesc &d)
{
    return std::string(reinterpret_cast<const char *>(record.data() + d.offset), d.length);
}

} // namespace

// The bulk writers' fast paths lay out exactly what the general writer lays out, and leave to
// it whatever it must refuse or convert.
TEST(RecordCodec, FastNumberPathWritesWhatTheGeneralWriterWrites)
{
    struct Case {
        xbase::FieldType type;
        uint16_t length;
        uint8_t decimals;
        double value;
        bool fast;   // taken by the fast path
    };
    const Case cases[] = {
        {xbase::FieldType::Numeric, 12, 2, 28.875, true},     // half to even
        {xbase::FieldType::Numeric, 12, 2, 28.885, true},
        {xbase::FieldType::Numeric, 10, 3, -0.0004, true},    // "-0" written as 0
        {xbase::FieldType::Numeric, 15, 4, 1234567.12345, true},
        {xbase::FieldType::Float, 20, 6, -98765.4321, true},
        {xbase::FieldType::Numeric, 8, 0, 0.0, true},
        {xbase::FieldType::Numeric, 8, 0, -41.5, true},       // half to even, no point
        {xbase::FieldType::Numeric, 8, 4, 0.0007, true},      // leading "0.000"
        {xbase::FieldType::Numeric, 8, 2, -0.05, true},
        {xbase::FieldType::Numeric, 12, 3, 9.9995, true},     // carries into the units
        {xbase::FieldType::Numeric, 20, 2, 123456789012345.67, true}, // past 2^52 hundredths
        {xbase::FieldType::Numeric, 20, 0, 1e19, true},
        {xbase::FieldType::Numeric, 5, 0, 1234567, false},    // too wide: the general writer refuses
        {xbase::FieldType::Character, 10, 0, 1.5, false},
    };
    for (const Case &c : cases) {
        const xbase::FieldDesc d = field(c.type, c.length, c.decimals);
        std::vector<uint8_t> fast(d.length + 1, '#'), general(d.length + 1, '#');
        const bool taken = data::codec::tryWriteNumber(d, fast.data(), c.value);
        EXPECT_EQ(taken, c.fast) << c.value;
        if (!taken) {
            EXPECT_EQ(bytes(fast, d), std::string(d.length, '#')) << "nothing written for " << c.value;
            continue;
        }
        data::codec::writeValue(d, general.data(), c.value, QStringLiteral("T.CAMPO"));
        EXPECT_EQ(bytes(fast, d), bytes(general, d)) << c.value;
    }
}

TEST(RecordCodec, FastTextPathTakesOnlyBytesTheCodePageKeeps)
{
    const xbase::FieldDesc d = field(xbase::FieldType::Character, 8);
    const struct {
        QString text;
        bool fast;
    } cases[] = {
        {QStringLiteral("Muro"), true},
        {QStringLiteral("Peña ñ"), true},          // U+00F1 is the same byte in 1252
        {QStringLiteral("abc   "), true},          // trailing blanks are padding
        {QStringLiteral("€ precio"), false},       // 1252 holds it under another byte
        {QStringLiteral("demasiado largo"), false},
        {QStringLiteral("a\tb"), false},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> fast(d.length + 1, '#'), general(d.length + 1, '#');
        const bool taken = data::codec::tryWriteLatin1Text(d, fast.data(), c.text);
        EXPECT_EQ(taken, c.fast) << c.text.toStdString();
        if (taken) {
            data::codec::writeValue(d, general.data(), c.text, QStringLiteral("T.CAMPO"));
            EXPECT_EQ(bytes(fast, d), bytes(general, d)) << c.text.toStdString();
        }
    }
}

// Stored numbers read as the general parser reads them (the same double, the sign of a zero
// kept), whether they take the short way of few digits or not; what is no number reads null.
TEST(RecordCodec, NumbersReadAsTheGeneralParserReadsThem)
{
    const xbase::FieldDesc d = field(xbase::FieldType::Numeric, 20, 3);
    const char *texts[] = {"1234.567", "-0.05", "-0", "0.1", "0.3", "-98765.4321", "123456789012.345",
                           "999999999999999", "9999999999999999", "0000000000000000001.5", "+7", "5.", ".5",
                           "-.25", "1e5", "1.5E-3", "12345678901234567890", "0.000000000000001"};
    for (const char *text : texts) {
        std::vector<uint8_t> record(1 + d.length, ' ');
        const size_t n = strlen(text);
        std::memcpy(record.data() + 1 + d.length - n, text, n);   // right-aligned, as stored
        const QVariant v = data::codec::readValue(d, record.data());
        const char *first = *text == '+' ? text + 1 : text;
        double expected = 0;
        const auto r = std::from_chars(first, text + n, expected);
        ASSERT_EQ(r.ec, std::errc()) << text;
        ASSERT_EQ(v.typeId(), QMetaType::Double) << text;
        EXPECT_EQ(v.toDouble(), expected) << text;
        EXPECT_EQ(std::signbit(v.toDouble()), std::signbit(expected)) << text;
    }
    for (const char *text : {"", "-", ".", "1.2.3", "12-3", "abc", "- 5"}) {
        std::vector<uint8_t> record(1 + d.length, ' ');
        std::memcpy(record.data() + 1, text, strlen(text));
        EXPECT_FALSE(data::codec::readValue(d, record.data()).isValid()) << text;
    }
}

// Texts lose their padding (blanks and nulls) and nothing else, however long the padding and
// wherever a character beyond ASCII stands.
TEST(RecordCodec, TextsLoseTheirPaddingOnly)
{
    const struct {
        std::string stored;
        QString text;
    } cases[] = {
        {std::string(40, ' '), QString()},
        {"Partida P010001" + std::string(235, ' '), QStringLiteral("Partida P010001")},
        {"ab" + std::string(13, '\0') + std::string(9, ' '), QStringLiteral("ab")},
        {"  sangr\xed" "a  " + std::string(30, ' '), QStringLiteral("  sangría")},
        {"0123456789abcde\xf1" + std::string(16, ' '), QStringLiteral("0123456789abcdeñ")},
        {std::string("x\0y", 3) + std::string(16, '\0'), QString::fromLatin1("x\0y", 3)},
        {"\x80 precio" + std::string(7, ' '), QStringLiteral("€ precio")},
        {"exactamente16oct", QStringLiteral("exactamente16oct")},
    };
    for (const auto &c : cases) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(c.stored.data());
        EXPECT_EQ(data::codec::decodeText(bytes, c.stored.size()), c.text) << c.stored;
    }
}
