// The table descriptors of the general and the per-works database: the numbering
// and file names that the rebuild walks, and the inner consistency of every layout
// (field lists that the table creation accepts, tag keys over existing fields).

#include "core/TableDescriptors.h"
#include "core/TableDescriptorsObra.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// Expected figures for one table, compared with what the builder produces. The number is the
// argument given to the builder, not the position in the array: the rows below are laid out in two
// columns, so 39 follows 0 in memory.
struct Known {
    int number;
    const char *file;
    int memoBlock;
    int fields;
    int tags;
};

// Number, file name, memo block, field count and tag count of every general table.
const Known kGeneral[] = {
    { 0, "ACCESOS.dbf", 0, 4, 1},          {39, "MEDIC.DBF", 0, 15, 1},
    { 1, "ads_err.dbf", 0, 13, 0},         {40, "MEDICERT.DBF", 0, 14, 2},
    { 2, "ANTICIP.dbf", 0, 7, 2},          {41, "MONEDAS.dbf", 0, 5, 2},
    { 3, "Bancos.dbf", 0, 13, 3},          {42, "NOTACERT.DBF", 64, 5, 1},
    { 4, "CabExistencias.dbf", 64, 8, 4},  {43, "NotaPre.dbf", 64, 5, 1},
    { 5, "CABOFERTA.dbf", 512, 7, 3},      {44, "Obras.DBF", 0, 12, 3},
    { 6, "Calendari.dbf", 0, 3, 2},        {45, "OFERTAS.dbf", 0, 13, 6},
    { 7, "CAPCOST.dbf", 64, 13, 4},        {46, "PAISES.DBF", 0, 4, 2},
    { 8, "Categorias.dbf", 0, 2, 2},       {47, "ParteDestajos.dbf", 0, 10, 3},
    { 9, "Clientes.DBF", 64, 31, 8},       {48, "ParteIndustrial.dbf", 64, 19, 7},
    {10, "CODCERT.dbf", 64, 27, 6},        {49, "ParteMaterial.dbf", 64, 28, 14},
    {11, "CODPOS.dbf", 0, 2, 2},           {50, "PartePersonal.dbf", 0, 21, 9},
    {12, "Codpre.DBF", 64, 28, 8},         {51, "Partes.dbf", 64, 12, 6},
    {13, "CONCDESCOMP.DBF", 64, 13, 3},    {52, "Personal.dbf", 64, 39, 5},
    {14, "Concept.DBF", 0, 8, 1},          {53, "PrecClient.dbf", 0, 7, 1},
    {15, "Config.DBF", 0, 72, 0},          {54, "PRECPROV.dbf", 0, 7, 3},
    {16, "DataParte.dbf", 0, 18, 2},       {55, "PRLEPIS.dbf", 0, 5, 1},
    {17, "DBCAPITULO.dbf", 512, 3, 2},     {56, "PRLFORMACIO.dbf", 512, 8, 1},
    {18, "DBCodpre.DBF", 64, 16, 5},       {57, "PRLPROCLI.dbf", 0, 18, 2},
    {19, "DBDESCOMP.DBF", 0, 12, 1},       {58, "PRLSALUD.dbf", 512, 5, 1},
    {20, "DESCOMP.DBF", 64, 17, 5},        {59, "PROCVES.dbf", 64, 27, 0},
    {21, "DESTAJOS.dbf", 0, 12, 2},        {60, "Profesiones.dbf", 0, 9, 2},
    {22, "DetExistencias.dbf", 0, 19, 8},  {61, "Proveedor.DBF", 64, 50, 6},
    {23, "DetFraCli.dbf", 64, 12, 4},      {62, "RESCERT.dbf", 0, 11, 4},
    {24, "DetFraCompra.dbf", 0, 12, 4},    {63, "ResumCategoria.dbf", 0, 9, 3},
    {25, "DETOFERTA.dbf", 64, 18, 3},      {64, "Resumen.dbf", 64, 11, 3},
    {26, "DETSUPERF.dbf", 0, 4, 1},        {65, "SaldoInicial.dbf", 0, 8, 2},
    {27, "DIRECCIONES.dbf", 64, 14, 1},    {66, "Saldos.dbf", 64, 25, 6},
    {28, "EPIPERSONAL.dbf", 64, 8, 1},     {67, "segur.DBF", 0, 9, 0},
    {29, "FABRICANTES.dbf", 0, 1, 0},      {68, "SSPERSONAL.dbf", 64, 8, 1},
    {30, "Facturas.dbf", 0, 38, 11},       {69, "SUBCONT.DBF", 64, 12, 1},
    {31, "Familias.dbf", 0, 2, 2},         {70, "SubFamilias.dbf", 0, 2, 2},
    {32, "FITPRE.DBF", 64, 60, 1},         {71, "TabCert.dbf", 0, 14, 4},
    {33, "FPAGO.DBF", 0, 13, 2},           {72, "Tarifas.dbf", 0, 9, 2},
    {34, "GRUPOS.dbf", 0, 4, 1},           {73, "TOTALES.DBF", 64, 14, 4},
    {35, "Infcontrol.DBF", 0, 8, 2},       {74, "TotalParte.dbf", 0, 15, 3},
    {36, "ListSaldos.dbf", 0, 8, 2},       {75, "TrabajoInd.dbf", 64, 7, 4},
    {37, "MATDESCOMP.dbf", 0, 9, 1},       {76, "USR.dbf", 0, 19, 1},
    {38, "Materiales.dbf", 64, 24, 12},    {77, "Vencimientos.dbf", 0, 13, 5},
};

// Same two-column layout as above. CODPRE.DBF has 7 tags here against 8 in the general database,
// because the general copy carries DENOMPRE as well.
const Known kObra[] = {
    { 0, "CABOFERTA.dbf", 512, 7, 3},  {10, "MEDIC.DBF", 0, 15, 1},
    { 1, "CAPCOST.DBF", 64, 13, 4},    {11, "MEDICERT.DBF", 0, 14, 2},
    { 2, "CODCERT.DBF", 64, 27, 6},    {12, "NOTACERT.DBF", 64, 5, 1},
    { 3, "CODPRE.DBF", 64, 28, 7},     {13, "NOTAPRE.DBF", 64, 5, 1},
    { 4, "CONCDESCOMP.DBF", 64, 13, 3}, {14, "RESCERT.dbf", 0, 11, 4},
    { 5, "CONCEPT.DBF", 0, 8, 1},      {15, "SEGUR.DBF", 0, 9, 0},
    { 6, "DESCOMP.DBF", 64, 17, 5},    {16, "SUBCONT.DBF", 64, 12, 1},
    { 7, "DETOFERTA.dbf", 64, 18, 3},  {17, "TABCERT.DBF", 0, 14, 4},
    { 8, "DETSUPERF.DBF", 0, 4, 1},    {18, "TOTALES.DBF", 64, 14, 4},
    { 9, "FITPRE.DBF", 64, 60, 1},
};

// One entry of a field list, written as name, type, length and decimals, for example
// "NUMP,CHARACTER,8,0;".
struct ParsedField {
    QString name;
    QString type;
    int length = 0;
    int decimals = 0;
};

// Splits a field list into entries, reporting bad ones as test failures. The closing semicolon is
// required because checkSchema counts semicolons to get the number of fields.
std::vector<ParsedField> parseFieldList(const QString &text)
{
    std::vector<ParsedField> fields;
    EXPECT_TRUE(text.endsWith(';')) << text.toStdString();
    // Drops the empty piece after the last semicolon. A doubled semicolon in the middle vanishes
    // here too, but it still raises the count in checkSchema.
    const QStringList entries = text.split(';', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(',');
        EXPECT_EQ(parts.size(), 4) << entry.toStdString();
        // EXPECT does not stop the function, so an entry with missing parts has to be skipped
        // before it is indexed.
        if (parts.size() != 4)
            continue;
        // toInt returns 0 on failure, so these flags tell a real 0 from unreadable text.
        bool okLen = false, okDec = false;
        ParsedField f{parts[0], parts[1], parts[2].toInt(&okLen), parts[3].toInt(&okDec)};
        EXPECT_TRUE(okLen && okDec) << entry.toStdString();
        fields.push_back(f);
    }
    return fields;
}

// Checks one layout and returns its field names (upper case).
QSet<QString> checkLayout(const AdsTBLDesc &d)
{
    const std::string file = d.FileName.toStdString();
    const auto fields = parseFieldList(d.FieldList);
    EXPECT_FALSE(fields.empty()) << file;
    QSet<QString> names;
    bool hasMemo = false;
    // Types whose length is fixed. CHARACTER and NUMERIC are handled apart because their length
    // varies; a type found in neither place is reported as unknown.
    static const std::map<QString, int> fixedLength = {
        {"DATE", 8}, {"LOGICAL", 1}, {"INTEGER", 4}, {"MEMO", 10}, {"BINARY", 10}, {"IMAGE", 10}};
    for (const auto &f : fields) {
        const std::string where = file + " " + f.name.toStdString();
        // One capital letter and up to nine more characters, so a field name has at most ten.
        // Lower case is refused, which lets the key check below compare in upper case.
        EXPECT_TRUE(QRegularExpression("^[A-Z][A-Z0-9_]{0,9}$").match(f.name).hasMatch()) << where;
        EXPECT_FALSE(names.contains(f.name)) << "campo repetido " << where;
        names.insert(f.name);
        if (f.type == "CHARACTER") {
            EXPECT_TRUE(f.length >= 1 && f.length <= 255 && f.decimals == 0) << where;
        } else if (f.type == "NUMERIC") {
            EXPECT_TRUE(f.length >= 1 && f.length <= 20) << where;
            // A number with decimals needs room for the point and at least one digit before it.
            // NUMERIC,7,3 passes since 3 is not above 5, while a length of 1 or 2 allows no
            // decimals.
            EXPECT_TRUE(f.decimals == 0 || f.decimals <= f.length - 2) << where;
        } else {
            auto it = fixedLength.find(f.type);
            EXPECT_NE(it, fixedLength.end()) << "tipo desconocido " << where << " " << f.type.toStdString();
            if (it != fixedLength.end())
                EXPECT_EQ(f.length, it->second) << where;
            EXPECT_EQ(f.decimals, 0) << where;
            // These three types keep their data in the memo file, so one such field is enough to
            // require a memo block size.
            if (f.type == "MEMO" || f.type == "BINARY" || f.type == "IMAGE")
                hasMemo = true;
        }
    }
    // Works in both directions: a block size without a memo field fails, and so does a memo field
    // without a block size.
    EXPECT_EQ(d.MemoBlockSize != 0, hasMemo) << file;
    EXPECT_TRUE(d.MemoBlockSize == 0 || d.MemoBlockSize == 64 || d.MemoBlockSize == 512) << file;

    // TagCount is the number announced when the table is begun, while Tags grows with each added
    // index. A difference means that a tag was announced but not added.
    EXPECT_EQ(d.Tags.size(), int(d.TagCount)) << file;
    QSet<QString> tagNames;
    static const QSet<QString> functions = {"STR", "DTOS", "SUBSTR", "IIF", "UPPER"};
    for (int i = 0; i < d.Tags.size(); ++i) {
        const AdsTagDesc &t = d.Tags[i];
        const std::string where = file + " " + t.TagName.toStdString();
        EXPECT_EQ(t.TagIndex, i) << where;
        // An exact comparison, so a unique, custom or descending tag in a real table fails here.
        // Those bits are covered by TagOptionBits.
        EXPECT_EQ(t.Options, ADS_COMPOUND) << where;
        EXPECT_TRUE(!t.TagName.isEmpty() && t.TagName.size() <= 10) << where;
        // Names that differ in case alone count as repeated.
        EXPECT_FALSE(tagNames.contains(t.TagName.toUpper())) << "índice repetido " << where;
        tagNames.insert(t.TagName.toUpper());
        // Every name in the key outside quoted literals is a function or a field of the table.
        QString key = t.KeyExpression;
        // Quoted text goes first so that words inside a literal are not taken for fields.
        // SUBSTR(NUMP,5,4)+SUBSTR(NUMP,1,4) then yields SUBSTR and NUMP twice; the digits do not
        // match the word pattern.
        key.remove(QRegularExpression("'[^']*'|\"[^\"]*\""));
        auto it = QRegularExpression("[A-Za-z_][A-Za-z0-9_]*").globalMatch(key);
        bool anyField = false;
        while (it.hasNext()) {
            // Upper case lets the lower-case str in the key of table 19 match the function list.
            const QString word = it.next().captured().toUpper();
            if (functions.contains(word))
                continue;
            EXPECT_TRUE(names.contains(word)) << where << ": " << word.toStdString();
            anyField = true;
        }
        // A key made of functions and constants alone would give the same value for all records
        // and so order nothing.
        EXPECT_TRUE(anyField) << where;
    }
    return names;
}

// Runs the same checks over either database. The builders name their build method differently, so
// the caller passes it as a function. One builder serves all tables in turn, so anything left over
// from the previous table would show up in the next.
template <class Builder, class BuildFn>
void checkSchema(Builder &b, BuildFn build, const Known *known, int count)
{
    // The count bounds both the loop and the search in the expected rows, so it must equal the
    // length of the array passed in. A mismatch ends this helper at once.
    ASSERT_EQ(b.TableCount(), count);
    QSet<QString> files;
    for (int n = 0; n < count; ++n) {
        build(b, n);
        const AdsTBLDesc &d = b.Desc();
        SCOPED_TRACE(d.FileName.toStdString());
        // Searches by number because the rows are not in numeric order. The ASSERT after it
        // protects the dereference when a row is missing.
        const Known *k = std::find_if(known, known + count, [n](const Known &x) { return x.number == n; });
        ASSERT_NE(k, known + count);
        EXPECT_EQ(d.FileName, QString::fromLatin1(k->file));
        EXPECT_EQ(d.MemoBlockSize, k->memoBlock);
        EXPECT_EQ(d.FieldList.count(';'), k->fields);
        EXPECT_EQ(d.TagCount, k->tags);
        // Compared in upper case, since two names differing in case alone would be one file on
        // Windows.
        EXPECT_FALSE(files.contains(d.FileName.toUpper()));
        files.insert(d.FileName.toUpper());
        checkLayout(d);
        // Comes after the checks that read the tags, because releasing empties the list.
        b.ReleaseTags();
        EXPECT_TRUE(b.Desc().Tags.isEmpty());
    }
}

} // namespace

TEST(Descriptor, GeneralTablesInRebuildOrder)
{
    TableDescriptors b;
    // The constant and TableCount, which checkSchema compares with the same 78, have to agree.
    // Adding a table means changing both and adding a row to the expected list.
    EXPECT_EQ(TableDescriptors::Count, 78);
    checkSchema(b, [](TableDescriptors &d, int n) { d.BuildTableDesc(n); }, kGeneral, 78);
}

TEST(Descriptor, WorksTablesInRebuildOrder)
{
    TableDescriptorsObra b;
    EXPECT_EQ(TableDescriptorsObra::Count, 19);
    checkSchema(b, [](TableDescriptorsObra &d, int n) { d.BuildTableDescObra(n); }, kObra, 19);
}

// The general database keeps a copy of each works table: same layout, except the
// older, narrower chapter code and the extra name tag of the budget tree.
TEST(Descriptor, GeneralCopiesOfWorksTables)
{
    // Pairs a general table with its works table. A length of 0 means that the field has the same
    // width in both, or that the table lacks it.
    struct Copy {
        int general;
        int works;
        int cap;      // CAP length in the general copy
        int subcap;   // SUBCAP length in the general copy, 0 when as in the works table
    };
    // All 19 works tables appear once. For example, {62, 14, 2, 3} compares general table 62 with
    // works table 14 after narrowing CAP to 2 and SUBCAP to 3.
    const Copy copies[] = {
        {5, 0, 0, 0},  {7, 1, 2, 0},  {10, 2, 2, 0}, {12, 3, 2, 0},  {13, 4, 0, 0},
        {14, 5, 0, 0}, {20, 6, 2, 0}, {25, 7, 2, 0}, {26, 8, 0, 0},  {32, 9, 0, 0},
        {39, 10, 2, 0}, {40, 11, 2, 0}, {42, 12, 2, 0}, {43, 13, 2, 0}, {62, 14, 2, 3},
        {67, 15, 0, 0}, {69, 16, 0, 0}, {71, 17, 0, 0}, {73, 18, 2, 3},
    };
    TableDescriptors g;
    TableDescriptorsObra o;
    for (const Copy &c : copies) {
        g.BuildTableDesc(c.general);
        o.BuildTableDescObra(c.works);
        const AdsTBLDesc &gd = g.Desc();
        const AdsTBLDesc &od = o.Desc();
        SCOPED_TRACE(gd.FileName.toStdString());
        EXPECT_EQ(gd.FileName.toUpper(), od.FileName.toUpper());
        EXPECT_EQ(gd.MemoBlockSize, od.MemoBlockSize);

        // The expected text is the works layout with one or two lengths replaced, so any other
        // difference between the copies fails. The leading (^|;) keeps the CAP pattern from
        // matching the end of SUBCAP, and \1 puts the separator back.
        QString expected = od.FieldList;
        if (c.cap)
            expected.replace(QRegularExpression("(^|;)CAP,CHARACTER,\\d+,0;"),
                             QStringLiteral("\\1CAP,CHARACTER,%1,0;").arg(c.cap));
        if (c.subcap)
            expected.replace(QRegularExpression("(^|;)SUBCAP,CHARACTER,\\d+,0;"),
                             QStringLiteral("\\1SUBCAP,CHARACTER,%1,0;").arg(c.subcap));
        EXPECT_EQ(gd.FieldList, expected);

        // Name and key are joined so that one list comparison covers both, including the order of
        // the tags.
        QStringList gTags, oTags;
        for (const auto &t : gd.Tags)
            gTags << t.TagName + '=' + t.KeyExpression;
        for (const auto &t : od.Tags)
            oTags << t.TagName + '=' + t.KeyExpression;
        // The extra tag goes directly before ORDENPLA, which is looked up by name and full key.
        // Changing that key in the works table means changing this text too, or the position is
        // not found.
        if (c.general == 12)
            oTags.insert(oTags.indexOf("ORDENPLA=NUMPRE+IIF(SUBCAP='0000',CODIGO,MASTER)"),
                         "DENOMPRE=DENOMPRE");
        EXPECT_EQ(gTags, oTags);
    }
}

TEST(Descriptor, KnownLayouts)
{
    TableDescriptors g;
    g.BuildTableDesc(44);
    // 63 characters end inside the name UBICACION on purpose of the count: 19, 15 and 21 for the
    // first three entries plus 8. The whole entry is checked next.
    EXPECT_EQ(g.Desc().FieldList.left(63),
              "NUMP,CHARACTER,8,0;DATAP,DATE,8,0;DENOM,CHARACTER,42,0;UBICACIO");
    EXPECT_TRUE(g.Desc().FieldList.contains("UBICACION,CHARACTER,255,0;"));
    EXPECT_EQ(g.Desc().Tags[1].TagName, "NUMP");
    // The key puts the last four characters before the first four, so 00121999 sorts as 19990012.
    EXPECT_EQ(g.Desc().Tags[1].KeyExpression, "SUBSTR(NUMP,5,4)+SUBSTR(NUMP,1,4)");

    g.BuildTableDesc(15);   // Config.DBF: NUMERIC with decimals, no memo, no tags
    EXPECT_TRUE(g.Desc().FieldList.startsWith("NUMERO,CHARACTER,3,0;NOMBRE,CHARACTER,40,0;"));
    // The semicolon in front anchors the match at the start of a field name.
    EXPECT_TRUE(g.Desc().FieldList.contains(";VALOREURO,NUMERIC,7,3;"));
    EXPECT_TRUE(g.Desc().FieldList.endsWith(";IRPF,NUMERIC,6,2;TIPACTPREU,INTEGER,4,0;"));

    g.BuildTableDesc(12);   // budget tree copy: names with blanks, the extra tag
    QStringList names;
    for (const auto &t : g.Desc().Tags)
        names << t.TagName;
    // "POR SUBCAP" contains a blank and is exactly ten characters long, the limit set in
    // checkLayout. DENOMPRE stands just before ORDENPLA, as in the comparison of the copies.
    EXPECT_EQ(names, QStringList({"POR SUBCAP", "CONTRATA", "NUMPRE", "CODIGO", "CAPITULOS",
                                  "ORDSUBCAP", "DENOMPRE", "ORDENPLA"}));

    g.BuildTableDesc(19);   // the key keeps its lower-case function name
    EXPECT_EQ(g.Desc().Tags[0].KeyExpression, "CAP+SUBCAP+str(ORDEN)");

    TableDescriptorsObra o;
    o.BuildTableDescObra(2);
    // Records whose SUBCAP is '0000' sort by their own CODIGO and the others by MASTER, with NIVEL
    // deciding within the same code.
    EXPECT_EQ(o.Desc().Tags[5].KeyExpression, "NUMPRE+IIF(SUBCAP='0000',CODIGO,MASTER)+STR(NIVEL)");
    o.BuildTableDescObra(7);
    EXPECT_TRUE(o.Desc().FieldList.endsWith("NOTALIN,CHARACTER,80,0;PARTIDA,CHARACTER,10,0;"));
}

TEST(Descriptor, TagOptionBits)
{
    struct Case {
        bool compound, custom, descending, unique;
        quint8 options;
    };
    // With all four flags set, the custom bit is the one left out, because unique takes its place.
    // Descending combines with either and does not depend on compound.
    const Case cases[] = {
        {false, false, false, false, 0},
        {true, false, false, false, ADS_COMPOUND},
        {true, false, false, true, ADS_COMPOUND | ADS_UNIQUE},
        {true, true, false, false, ADS_COMPOUND | ADS_CUSTOM},
        {false, true, false, true, ADS_UNIQUE},   // unique wins over custom
        {true, true, true, true, ADS_COMPOUND | ADS_UNIQUE | ADS_DESCENDING},
        {false, false, true, false, ADS_DESCENDING},
    };
    for (const Case &c : cases) {
        TableDescriptors b;
        // A table has to be begun before an index is added. The 1 announces a single tag, which
        // the next call supplies.
        b.BeginTableDesc("X.dbf", 0, 1, "A,CHARACTER,1,0;");
        b.AddIndexDesc("A", "A", c.compound, c.custom, c.descending, c.unique);
        EXPECT_EQ(b.Desc().Tags[0].Options, c.options);
    }
}

TEST(Descriptor, BuilderRefusesOutOfRange)
{
    TableDescriptors b;
    // Valid numbers run from 0 to 77, so 78 is the first one past the end and -1 the first one
    // before it.
    EXPECT_THROW(b.BuildTableDesc(78), std::out_of_range);
    EXPECT_THROW(b.BuildTableDesc(-1), std::out_of_range);
    TableDescriptorsObra o;
    EXPECT_THROW(o.BuildTableDescObra(19), std::out_of_range);

    b.BeginTableDesc("X.dbf", 0, 1, "A,CHARACTER,1,0;");
    b.AddIndexDesc("A", "A", true, false, false, false);
    // One tag was announced and one is already there, so the second has no place even though its
    // name is new. This is a logic_error, unlike the out_of_range for a bad table number.
    EXPECT_THROW(b.AddIndexDesc("B", "A", true, false, false, false), std::logic_error);
    // A new table restarts the tag positions.
    b.BuildTableDesc(0);
    // Table 0 has one tag. A size of 1 and an index of 0 show that neither the tag of X.dbf nor
    // its position carries over.
    EXPECT_EQ(b.Desc().Tags.size(), 1);
    EXPECT_EQ(b.Desc().Tags[0].TagIndex, 0);
}
