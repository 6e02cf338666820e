// When the structure check sees a table as different from its descriptor, in the general
// schema and in a works folder.

#include "core/DatabaseRebuildCompare.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using xbase::FieldType;

// Length and decimals are narrowed to 16 and 8 bits, so a value passed here has to fit those.
// Types without decimals can leave `dec` out and get 0.
xbase::FieldDesc fd(const char *name, FieldType type, int len, int dec = 0)
{
    xbase::FieldDesc f;
    f.name = name;
    f.type = type;
    f.length = uint16_t(len);
    f.decimals = uint8_t(dec);
    return f;
}

// The order counts: the cases below pick a field by its position here, from 0 for CODI to 5 for
// NOTAS, so a field inserted in the middle would shift them onto the wrong one.
const std::vector<xbase::FieldDesc> kBase = {
    fd("CODI", FieldType::Character, 5),
    fd("IMPORTE", FieldType::Numeric, 10, 2),
    fd("DIAS", FieldType::Numeric, 4, 0),
    fd("ORDEN", FieldType::Numeric, 10, 3),
    fd("DATA", FieldType::Date, 8),
    fd("NOTAS", FieldType::Memo, 10),
};

} // namespace

TEST(RebuildCompare, FieldChangesInBothSchemas)
{
    struct Case {
        const char *what;
        int index;                 // field of kBase replaced; -1 appends, -2 removes the last
        xbase::FieldDesc stored;
        // The two expectations part only for NUMERIC fields with decimals: 10,2 stored as 12,3
        // passes in the general schema and differs in a works folder. Without decimals both agree:
        // 4,0 against 6,0 differs, against 3,0 it does not.
        bool differsGeneral;
        bool differsObra;
    };
    const Case cases[] = {
        {"unchanged", 0, fd("CODI", FieldType::Character, 5), false, false},
        {"name in another case", 0, fd("codi", FieldType::Character, 5), false, false},
        {"renamed", 0, fd("CODIGO", FieldType::Character, 5), true, true},
        {"CHARACTER widened", 0, fd("CODI", FieldType::Character, 8), true, true},
        {"NUMERIC 10,2 stored as 12,3", 1, fd("IMPORTE", FieldType::Numeric, 12, 3), false, true},
        {"NUMERIC 10,2 stored as 10,0 (still float)", 1, fd("IMPORTE", FieldType::Numeric, 10, 0), false, true},
        {"NUMERIC 4,0 vs stored 6,0", 2, fd("DIAS", FieldType::Numeric, 6, 0), true, true},
        {"NUMERIC 4,0 vs stored 3,0", 2, fd("DIAS", FieldType::Numeric, 3, 0), false, false},
        {"NUMERIC 10,3 vs stored 10,4", 3, fd("ORDEN", FieldType::Numeric, 10, 4), false, true},
        {"NUMERIC stored as INTEGER", 2, fd("DIAS", FieldType::Integer, 4), true, true},
        {"DATE stored as CHARACTER 8", 4, fd("DATA", FieldType::Character, 8), true, true},
        {"MEMO stored as BINARY", 5, fd("NOTAS", FieldType::Binary, 10), true, true},
        {"field added at the end", -2, {}, true, true},
    };
    const xbase::Schema model(kBase);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so exactly one change separates the table from the
        // descriptor.
        std::vector<xbase::FieldDesc> stored = kBase;
        if (c.index >= 0)
            stored[size_t(c.index)] = c.stored;
        else
            stored.pop_back();   // the descriptor has one field more than the table
        const xbase::Schema s(stored);
        // The descriptor goes first and the stored table second.
        EXPECT_EQ(rebuild::FieldsDiffer(model, s, rebuild::Schema::General), c.differsGeneral);
        EXPECT_EQ(rebuild::FieldsDiffer(model, s, rebuild::Schema::Obra), c.differsObra);
    }
}

TEST(RebuildCompare, MovedFieldsDiffer)
{
    std::vector<xbase::FieldDesc> stored = kBase;
    // IMPORTE 10,2 and ORDEN 10,3 would pass for each other by type in the general schema, so the
    // difference can come only from names compared position by position.
    std::swap(stored[1], stored[3]);   // both NUMERIC floats, names swapped places
    EXPECT_TRUE(rebuild::FieldsDiffer(xbase::Schema(kBase), xbase::Schema(stored), rebuild::Schema::General));
    stored = kBase;
    // A column the descriptor lacks counts as a difference here, even at the end of the table.
    stored.push_back(fd("EXTRA", FieldType::Logical, 1));
    EXPECT_TRUE(rebuild::FieldsDiffer(xbase::Schema(kBase), xbase::Schema(stored), rebuild::Schema::General));
}
