// The 19 tables of a works folder (and of the template folder Defs_Fox), in rebuild order.
//
// One block per table: file name as it is spelled on disk, memo block size, fields in
// table order (name, type, length, decimals) and index tags in creation order (name, key).
// Every tag is a compound tag of the table's structural index.

#include "core/TableDescriptorsData.h"
#include "core/TableDescriptorsSharedData.h"

namespace tabledesc {
namespace {

const std::span<const TagSpec> kNoTags;

// 0  CABOFERTA.dbf  (memo block 512)
// Offer headers on a budget: one row per offer requested from a supplier on budget items.

// 1  CAPCOST.DBF  (memo block 64)
// Cost chapters and items of the works (the works' cost structure, built from a budget).
const FieldSpec oCAPCOST_DBF_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"DENOMPRE", "CHARACTER",   80, 0},
    {"CAP",      "CHARACTER",    2, 0},
    {"SUBCAP",   "CHARACTER",    6, 0},
    {"NIVEL",    "INTEGER",      4, 0},
    {"DESC",     "MEMO",        10, 0},
    {"IMPORT",   "NUMERIC",     14, 2},
    {"CANT",     "NUMERIC",     16, 3},
    {"PRESUP",   "LOGICAL",      1, 0},
    {"MASTER",   "CHARACTER",   15, 0},
    {"ORDEN",    "NUMERIC",     10, 3},
    {"CODIGO",   "CHARACTER",   15, 0},
};
const TagSpec oCAPCOST_DBF_Tags[] = {
    {"NOBRA",    "NOBRA+NUMPRE+CAP+SUBCAP"},
    {"DENOMPRE", "DENOMPRE"},
    {"NUMPRE",   "NUMPRE+MASTER+STR(NIVEL)+STR(ORDEN)"},
    {"CODIGO",   "NUMPRE+CODIGO"},
};

// 2  CODCERT.DBF  (memo block 64)
// Certification tree: one row per node of a budget tree with the quantity certified to origin and
// the prices used for certifying.
const FieldSpec oCODCERT_DBF_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    5, 0},
    {"DENOMPRE", "CHARACTER",  240, 0},
    {"CAP",      "CHARACTER",    3, 0},
    {"SUBCAP",   "CHARACTER",    6, 0},
    {"NIVEL",    "INTEGER",      4, 0},
    {"DESC1",    "MEMO",        10, 0},
    {"CANTCERT", "NUMERIC",     16, 3},
    {"PREMAT",   "NUMERIC",     14, 4},
    {"PREMOB",   "NUMERIC",     14, 4},
    {"PREOFI",   "NUMERIC",     14, 4},
    {"PCOST",    "NUMERIC",     14, 4},
    {"MEDAUX",   "NUMERIC",     10, 3},
    {"BENIND",   "NUMERIC",     10, 3},
    {"DATACERT", "DATE",         8, 0},
    {"PORC",     "LOGICAL",      1, 0},
    {"MASTER",   "CHARACTER",   15, 0},
    {"ORDEN",    "NUMERIC",     10, 3},
    {"CODIGO",   "CHARACTER",   15, 0},
    {"ESTAT",    "CHARACTER",    1, 0},
    {"VER",      "CHARACTER",    4, 0},
    {"TOTMOBRA", "NUMERIC",     16, 4},
    {"TOTMAT",   "NUMERIC",     16, 4},
    {"TOTMAQ",   "NUMERIC",     16, 4},
    {"TOTIND",   "NUMERIC",     16, 4},
    {"TOTOTROS", "NUMERIC",     16, 4},
    {"UD",       "CHARACTER",    3, 0},
};
const TagSpec oCODCERT_DBF_Tags[] = {
    {"SUBCAP",    "NUMPRE+SUBCAP+CAP"},
    {"NUMPRECAP", "NUMPRE+CAP+SUBCAP"},
    {"NUMPRE",    "NUMPRE+MASTER+STR(NIVEL)+STR(ORDEN)"},
    {"SUBCAPORD", "NUMPRE+SUBCAP+STR(ORDEN)"},
    {"CODIGO",    "NUMPRE+CODIGO"},
    {"ORDENPLA",  "NUMPRE+IIF(SUBCAP='0000',CODIGO,MASTER)+STR(NIVEL)"},
};

// 3  CODPRE.DBF  (memo block 64)
// Budget tree of every budget of the works: one row per root, chapter or item.
const FieldSpec oCODPRE_DBF_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"DENOMPRE", "CHARACTER",  240, 0},
    {"CAP",      "CHARACTER",    3, 0},
    {"SUBCAP",   "CHARACTER",    6, 0},
    {"NIVEL",    "INTEGER",      4, 0},
    {"ORDEN",    "NUMERIC",     10, 3},
    {"CODIGO",   "CHARACTER",   15, 0},
    {"DESC1",    "MEMO",        10, 0},
    {"CANT",     "NUMERIC",     16, 3},
    {"PREMAT",   "NUMERIC",     16, 4},
    {"PREMOB",   "NUMERIC",     16, 4},
    {"PREOFI",   "NUMERIC",     16, 4},
    {"MEDAUX",   "NUMERIC",     10, 3},
    {"LOCK",     "LOGICAL",      1, 0},
    {"DATA",     "DATE",         8, 0},
    {"ESTAT",    "CHARACTER",    1, 0},
    {"CODIPRO",  "CHARACTER",    5, 0},
    {"MASTER",   "CHARACTER",   15, 0},
    {"VER",      "CHARACTER",    4, 0},
    {"BLQ",      "LOGICAL",      1, 0},
    {"BENIND",   "NUMERIC",     10, 3},
    {"TOTMOBRA", "NUMERIC",     16, 4},
    {"TOTMAT",   "NUMERIC",     16, 4},
    {"TOTMAQ",   "NUMERIC",     16, 4},
    {"TOTIND",   "NUMERIC",     16, 4},
    {"TOTOTROS", "NUMERIC",     16, 4},
    {"UD",       "CHARACTER",    3, 0},
};
const TagSpec oCODPRE_DBF_Tags[] = {
    {"POR SUBCAP", "NUMPRE+SUBCAP+CAP"},
    {"CONTRATA",   "CODIPRO"},
    {"NUMPRE",     "NUMPRE+MASTER+STR(NIVEL)+STR(ORDEN)"},
    {"CODIGO",     "NUMPRE+CODIGO"},
    {"CAPITULOS",  "NUMPRE+CAP+SUBCAP"},
    {"ORDSUBCAP",  "NUMPRE+SUBCAP+STR(ORDEN)"},
    {"ORDENPLA",   "NUMPRE+IIF(SUBCAP='0000',CODIGO,MASTER)"},
};

// 4  CONCDESCOMP.DBF  (memo block 64)
// Decomposition template of each compound concept, keyed by the concept code in MASTER.

// 5  CONCEPT.DBF  (no memo file)
// Closing concepts of a budget's summary (percentages and amounts after the budget total).
// OBRA holds the whole works code: tables made with six characters are widened by the
// structure rebuild, which completes the codes they had cut.
const FieldSpec oCONCEPT_DBF_Fields[] = {
    {"OBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    4, 0},
    {"ORDEN",   "INTEGER",      4, 0},
    {"DESCRIP", "CHARACTER",  240, 0},
    {"PORCEN",  "NUMERIC",      5, 2},
    {"ACUMULA", "LOGICAL",      1, 0},
    {"IMPORT",  "NUMERIC",     14, 2},
    {"DTO",     "LOGICAL",      1, 0},
};
const TagSpec oCONCEPT_DBF_Tags[] = {
    {"OBRA", "OBRA+NUMPRE+STR(ORDEN)"},
};

// 6  DESCOMP.DBF  (memo block 64)
// Price decomposition lines of budget items.
const FieldSpec oDESCOMP_DBF_Fields[] = {
    {"NPRE",      "CHARACTER",    8, 0},
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"CAP",       "CHARACTER",    3, 0},
    {"SUBCAP",    "CHARACTER",    6, 0},
    {"MASTER",    "CHARACTER",   15, 0},
    {"ORDEN",     "NUMERIC",     10, 3},
    {"TIPO",      "CHARACTER",    1, 0},
    {"CODIGO",    "CHARACTER",   15, 0},
    {"DESCLINEA", "CHARACTER",  240, 0},
    {"CANT",      "NUMERIC",     10, 4},
    {"FACTOR",    "NUMERIC",      8, 4},
    {"PRECIO",    "NUMERIC",     12, 4},
    {"PCOST",     "NUMERIC",     12, 4},
    {"DATA",      "DATE",         8, 0},
    {"FORMULA",   "CHARACTER",   80, 0},
    {"CODPROV",   "CHARACTER",    5, 0},
    {"NOTALIN",   "MEMO",        10, 0},
};

// 7  DETOFERTA.dbf  (memo block 64)
// Offer lines taken from budget items; the offer window adds one price column per supplier to it.
const FieldSpec oDETOFERTA_dbf_Fields[] = {
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"CODOFERTA", "CHARACTER",   10, 0},
    {"CODPROV",   "CHARACTER",    5, 0},
    {"POS",       "INTEGER",      4, 0},
    {"DATAPET",   "DATE",         8, 0},
    {"DATARECEP", "DATE",         8, 0},
    {"CODIGO",    "CHARACTER",   15, 0},
    {"CAP",       "CHARACTER",    3, 0},
    {"SUBCAP",    "CHARACTER",    6, 0},
    {"NIVEL",     "INTEGER",      4, 0},
    {"MASTER",    "CHARACTER",   15, 0},
    {"ORDEN",     "NUMERIC",     10, 3},
    {"DENOMPRE",  "CHARACTER",   80, 0},
    {"DESC",      "MEMO",        10, 0},
    {"CANTPRE",   "NUMERIC",     15, 3},
    {"PRECIO",    "NUMERIC",     15, 4},
    {"NOTALIN",   "CHARACTER",   80, 0},
    {"PARTIDA",   "CHARACTER",   10, 0},
};

// 8  DETSUPERF.DBF  (no memo file)
// Built surface per floor of the works.
const FieldSpec oDETSUPERF_DBF_Fields[] = {
    {"NOBRA",      "CHARACTER",    8, 0},
    {"DESCPLANTA", "CHARACTER",   40, 0},
    {"SUP",        "NUMERIC",      8, 2},
    {"UD",         "INTEGER",      4, 0},
};
const TagSpec oDETSUPERF_DBF_Tags[] = {
    {"NOBRA", "NOBRA"},
};

// 9  FITPRE.DBF  (memo block 64)
// Works card: one row per budget of the works.

// 10  MEDIC.DBF  (no memo file)
// Measurement lines of budget items.
const FieldSpec oMEDIC_DBF_Fields[] = {
    {"NPRE",    "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    4, 0},
    {"CAP",     "CHARACTER",    3, 0},
    {"SUBCAP",  "CHARACTER",    6, 0},
    {"MASTER",  "CHARACTER",   15, 0},
    {"ORDEN",   "NUMERIC",     10, 3},
    {"DESC",    "CHARACTER",  240, 0},
    {"CANT",    "NUMERIC",     12, 3},
    {"DIM1",    "NUMERIC",     12, 3},
    {"DIM2",    "NUMERIC",     12, 3},
    {"DIM3",    "NUMERIC",     13, 3},
    {"CERT",    "LOGICAL",      1, 0},
    {"TIPAG",   "CHARACTER",    1, 0},
    {"PROV",    "CHARACTER",    5, 0},
    {"FORMULA", "CHARACTER",   80, 0},
};

// 11  MEDICERT.DBF  (no memo file)
// Certified measurement lines.
const FieldSpec oMEDICERT_DBF_Fields[] = {
    {"NOBRA",   "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    5, 0},
    {"CAP",     "CHARACTER",    3, 0},
    {"SUBCAP",  "CHARACTER",    6, 0},
    {"ORDEN",   "NUMERIC",     10, 3},
    {"NUMCERT", "INTEGER",      4, 0},
    {"DESC",    "CHARACTER",  240, 0},
    {"CANT",    "NUMERIC",     12, 3},
    {"MED1",    "NUMERIC",     12, 3},
    {"MED2",    "NUMERIC",     12, 3},
    {"MED3",    "NUMERIC",     12, 3},
    {"FACTOR",  "NUMERIC",     12, 3},
    {"DATA",    "DATE",         8, 0},
    {"MASTER",  "CHARACTER",   15, 0},
};

// 12  NOTACERT.DBF  (memo block 64)
// Notes of certification chapters and items.
const FieldSpec oNOTACERT_DBF_Fields[] = {
    {"NOBRA",  "CHARACTER",    8, 0},
    {"NUMPRE", "CHARACTER",    4, 0},
    {"CAP",    "CHARACTER",    3, 0},
    {"SUBCAP", "CHARACTER",    6, 0},
    {"NOTA",   "MEMO",        10, 0},
};

// 13  NOTAPRE.DBF  (memo block 64)
// Notes of budgets and chapters.
const FieldSpec oNOTAPRE_DBF_Fields[] = {
    {"NOBRA",  "CHARACTER",    8, 0},
    {"NUMPRE", "CHARACTER",    4, 0},
    {"CAP",    "CHARACTER",    3, 0},
    {"SUBCAP", "CHARACTER",    6, 0},
    {"NOTA",   "MEMO",        10, 0},
};
const TagSpec oNOTAPRE_DBF_Tags[] = {
    {"NOBRA", "NOBRA+NUMPRE+CAP+SUBCAP"},
};

// 14  RESCERT.dbf  (no memo file)
// Quantity certified per item and certification (each row holds one certification's quantity, not
// the running total).
const FieldSpec oRESCERT_dbf_Fields[] = {
    {"NOBRA",   "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    4, 0},
    {"MASTER",  "CHARACTER",   15, 0},
    {"CAP",     "CHARACTER",    3, 0},
    {"SUBCAP",  "CHARACTER",    6, 0},
    {"NIVEL",   "INTEGER",      4, 0},
    {"ORDEN",   "NUMERIC",     10, 3},
    {"NUMCERT", "INTEGER",      4, 0},
    {"DESC",    "CHARACTER",   20, 0},
    {"CANT",    "NUMERIC",     12, 3},
    {"PORC",    "LOGICAL",      1, 0},
};

// 15  SEGUR.DBF  (no memo file)
// Safety-and-health plan of the works.
const FieldSpec oSEGUR_DBF_Fields[] = {
    {"NOBRA",     "CHARACTER",    8, 0},
    {"NOMSSPROY", "CHARACTER",   50, 0},
    {"NOMSSOBRA", "CHARACTER",   50, 0},
    {"NUMCONT",   "INTEGER",      4, 0},
    {"NUMPERS",   "INTEGER",      4, 0},
    {"CONFPLAN",  "CHARACTER",   50, 0},
    {"FECHAPLAN", "DATE",         8, 0},
    {"ACEPTAT",   "LOGICAL",      1, 0},
    {"FECHAACC",  "DATE",         8, 0},
};

// 16  SUBCONT.DBF  (memo block 64)
// Subcontracts of the works.

// 17  TABCERT.DBF  (no memo file)
// One row per certification of a budget.
const FieldSpec oTABCERT_DBF_Fields[] = {
    {"NOBRA",   "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    4, 0},
    {"NUMCERT", "INTEGER",      4, 0},
    {"NETO",    "NUMERIC",     14, 2},
    {"IMPORT",  "NUMERIC",     14, 2},
    {"TOTACUM", "NUMERIC",     14, 2},
    {"DATA",    "DATE",         8, 0},
    {"PORCA",   "NUMERIC",      6, 2},
    {"SERIEA",  "CHARACTER",    4, 0},
    {"NUMFRAA", "CHARACTER",    6, 0},
    {"SERIEB",  "CHARACTER",    4, 0},
    {"NUMFRAB", "CHARACTER",    6, 0},
    {"LIQ",     "LOGICAL",      1, 0},
    {"EMIT",    "LOGICAL",      1, 0},
};
const TagSpec oTABCERT_DBF_Tags[] = {
    {"SERIEA",  "SERIEA+NUMFRAA"},
    {"SERIEB",  "SERIEB+NUMFRAB"},
    {"NUMCERT", "NUMPRE+STR(NUMCERT)"},
    {"DATA",    "NUMPRE+DTOS(DATA)"},
};

// 18  TOTALES.DBF  (memo block 64)
// Concepts (resources and item codes) used by each budget.
const FieldSpec oTOTALES_DBF_Fields[] = {
    {"NPRE",      "CHARACTER",    8, 0},
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"CAP",       "CHARACTER",    3, 0},
    {"SUBCAP",    "CHARACTER",    6, 0},
    {"ORDEN",     "NUMERIC",     10, 3},
    {"TIPO",      "CHARACTER",    1, 0},
    {"CODIGO",    "CHARACTER",   15, 0},
    {"DESCLINEA", "CHARACTER",  240, 0},
    {"CANT",      "NUMERIC",     10, 4},
    {"FACTOR",    "NUMERIC",      6, 2},
    {"PRECIO",    "NUMERIC",     12, 4},
    {"PCOST",     "NUMERIC",     12, 4},
    {"DESC",      "MEMO",        10, 0},
    {"UD",        "CHARACTER",    3, 0},
};

const TableSpec kObraTables[] = {
    { 0, "CABOFERTA.dbf",       512, cCABOFERTA_dbf_Fields, cCABOFERTA_dbf_Tags},
    { 1, "CAPCOST.DBF",          64, oCAPCOST_DBF_Fields, oCAPCOST_DBF_Tags},
    { 2, "CODCERT.DBF",          64, oCODCERT_DBF_Fields, oCODCERT_DBF_Tags},
    { 3, "CODPRE.DBF",           64, oCODPRE_DBF_Fields, oCODPRE_DBF_Tags},
    { 4, "CONCDESCOMP.DBF",      64, cCONCDESCOMP_DBF_Fields, cCONCDESCOMP_DBF_Tags},
    { 5, "CONCEPT.DBF",           0, oCONCEPT_DBF_Fields, oCONCEPT_DBF_Tags},
    { 6, "DESCOMP.DBF",          64, oDESCOMP_DBF_Fields, cDESCOMP_DBF_Tags},
    { 7, "DETOFERTA.dbf",        64, oDETOFERTA_dbf_Fields, cDETOFERTA_dbf_Tags},
    { 8, "DETSUPERF.DBF",         0, oDETSUPERF_DBF_Fields, oDETSUPERF_DBF_Tags},
    { 9, "FITPRE.DBF",           64, cFITPRE_DBF_Fields, cFITPRE_DBF_Tags},
    {10, "MEDIC.DBF",             0, oMEDIC_DBF_Fields, cMEDIC_DBF_Tags},
    {11, "MEDICERT.DBF",          0, oMEDICERT_DBF_Fields, cMEDICERT_DBF_Tags},
    {12, "NOTACERT.DBF",         64, oNOTACERT_DBF_Fields, cNOTACERT_DBF_Tags},
    {13, "NOTAPRE.DBF",          64, oNOTAPRE_DBF_Fields, oNOTAPRE_DBF_Tags},
    {14, "RESCERT.dbf",           0, oRESCERT_dbf_Fields, cRESCERT_dbf_Tags},
    {15, "SEGUR.DBF",             0, oSEGUR_DBF_Fields, kNoTags},
    {16, "SUBCONT.DBF",          64, cSUBCONT_DBF_Fields, cSUBCONT_DBF_Tags},
    {17, "TABCERT.DBF",           0, oTABCERT_DBF_Fields, oTABCERT_DBF_Tags},
    {18, "TOTALES.DBF",          64, oTOTALES_DBF_Fields, cTOTALES_DBF_Tags},
};

} // namespace

std::span<const TableSpec> obraTableSpecs()
{
    return kObraTables;
}

} // namespace tabledesc
