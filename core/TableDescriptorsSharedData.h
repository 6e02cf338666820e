/*
 * Constant column lists and index keys that a table list refers to; being inline, each array
 * exists once however many sources include it. Some tables have only their tags here: the columns
 * then come from the including source's own list, which has to hold each column the keys name. A
 * compound key is text joined from fixed-width columns. STR() right-aligns a number in ten places
 * and DTOS() gives yyyymmdd, so text order follows date order, and number order for whole values
 * not below zero.
 */
#pragma once
// The layouts of the tables both databases hold with the same columns and tags (the general
// database keeps copies of a works' tables): written once, used by both tables of layouts.

#include "core/TableDescriptorsData.h"

namespace tabledesc {

inline constexpr FieldSpec cCABOFERTA_dbf_Fields[] = {
    {"NUMPRE",     "CHARACTER",    4, 0},
    {"CODOFERTA",  "CHARACTER",   10, 0},
    {"DATAOFERTA", "DATE",         8, 0},
    {"DENOMOF",    "CHARACTER",   30, 0},
    {"CODPROV",    "CHARACTER",    5, 0},
    {"DATAACEPT",  "DATE",         8, 0},
    {"NOTAS",      "MEMO",        10, 0},
};
// Key widths follow from the columns above: NUMPRE 4 + CODOFERTA 10 + date 8 make 22 characters,
// so the first 4 select a budget and the first 14 one offer. Widening a column shifts whatever
// stands behind it in the key.
inline constexpr TagSpec cCABOFERTA_dbf_Tags[] = {
    {"NUMPRE",  "NUMPRE+CODOFERTA+DTOS(DATAOFERTA)"},
    {"FECHA",   "NUMPRE+DTOS(DATAOFERTA)"},
    {"CODPROV", "CODPROV"},
};
// Matches the DESCOMP columns from MASTER on in name, type and size, without the four that tie a
// line to a budget item. A size changed in one list alone could cut values carried between the two
// tables.
inline constexpr FieldSpec cCONCDESCOMP_DBF_Fields[] = {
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
inline constexpr TagSpec cCONCDESCOMP_DBF_Tags[] = {
    {"CODIGO",    "CODIGO"},
    {"PROVEEDOR", "CODPROV+CODIGO"},
    {"MASTER",    "MASTER+CODIGO"},
};
// NPRE takes 8+4+15+6+10 = 43 characters and keeps the lines of one item together; PRESUP stops
// after SUBCAP, at 21, and says nothing about the order of the lines within the item.
inline constexpr TagSpec cDESCOMP_DBF_Tags[] = {
    {"CODIGO",    "CODIGO"},
    {"NUMPRE",    "NUMPRE+CODIGO"},
    {"PRESUP",    "NPRE+NUMPRE+CAP+SUBCAP"},
    {"NPRE",      "NPRE+NUMPRE+MASTER+SUBCAP+STR(ORDEN)"},
    {"PROVEEDOR", "CODPROV+NUMPRE+MASTER+SUBCAP"},
};
inline constexpr TagSpec cDETOFERTA_dbf_Tags[] = {
    {"NUMPRE",  "NUMPRE+CODOFERTA+STR(POS)"},
    {"CODPROV", "NUMPRE+CODOFERTA+CODPROV"},
    {"PARTIDA", "NUMPRE+CODOFERTA+CODPROV+CODIGO+CAP+SUBCAP+MASTER+STR(ORDEN)"},
};
// NUMERIC lengths count the point and the decimals: BAJAPRE 7,4 reaches 99,9999 and GARANTIA 6,2
// reaches 999,99.
inline constexpr FieldSpec cFITPRE_DBF_Fields[] = {
    {"NUMP",      "CHARACTER",    8, 0},
    {"NUMERO",    "CHARACTER",    4, 0},
    {"DATAP",     "DATE",         8, 0},
    {"DENOM",     "CHARACTER",   42, 0},
    {"NOM1",      "CHARACTER",   45, 0},
    {"NOM2",      "CHARACTER",   45, 0},
    {"NOM3",      "CHARACTER",   45, 0},
    {"NIF1",      "CHARACTER",   11, 0},
    {"NIF2",      "CHARACTER",   11, 0},
    {"NIF3",      "CHARACTER",   11, 0},
    {"DIR",       "CHARACTER",   50, 0},
    {"CP",        "CHARACTER",    5, 0},
    {"POBLACIO",  "CHARACTER",   40, 0},
    {"TELEF1",    "CHARACTER",   20, 0},
    {"TELEF2",    "CHARACTER",   20, 0},
    {"OBRA",      "CHARACTER",   80, 0},
    {"EMPLA",     "CHARACTER",   80, 0},
    {"TERM",      "CHARACTER",   30, 0},
    {"ARQ",       "CHARACTER",   35, 0},
    {"TELARQ",    "CHARACTER",   20, 0},
    {"APAR",      "CHARACTER",   35, 0},
    {"TELAPAR",   "CHARACTER",   20, 0},
    {"LICMUN",    "CHARACTER",   25, 0},
    {"FECINI",    "DATE",         8, 0},
    {"FECFIN",    "DATE",         8, 0},
    {"IMPO",      "NUMERIC",     16, 2},
    {"BAJAPRE",   "NUMERIC",      7, 4},
    {"GARANTIA",  "NUMERIC",      6, 2},
    {"BENIND",    "NUMERIC",      6, 2},
    {"GASTOGEN",  "NUMERIC",      6, 2},
    {"REVISION",  "NUMERIC",      7, 4},
    {"IVA",       "NUMERIC",      6, 2},
    {"ACEPT",     "LOGICAL",      1, 0},
    {"TIPOBRA",   "INTEGER",      4, 0},
    {"EMAIL",     "CHARACTER",  100, 0},
    {"DATAENT",   "DATE",         8, 0},
    {"DATAACC",   "DATE",         8, 0},
    {"DATAPRINI", "DATE",         8, 0},
    {"DIRARQ",    "CHARACTER",   50, 0},
    {"DIRAPAR",   "CHARACTER",   50, 0},
    {"DUROBRA",   "CHARACTER",   30, 0},
    {"ENEUROS",   "LOGICAL",      1, 0},
    {"DECPREC",   "INTEGER",      4, 0},
    {"DOCS",      "CHARACTER",  255, 0},
    {"TIPOFACT",  "CHARACTER",    1, 0},
    {"NOTAS",     "MEMO",        10, 0},
    {"SUPCONST",  "NUMERIC",      8, 2},
    {"NUMVIV",    "NUMERIC",      8, 0},
    {"CODICLI",   "CHARACTER",    5, 0},
    {"RETIVA",    "LOGICAL",      1, 0},
    {"RESPONS",   "CHARACTER",    5, 0},
    {"BENPTO",    "LOGICAL",      1, 0},
    {"MONEDA",    "CHARACTER",    3, 0},
    {"VALMONEDA", "NUMERIC",     12, 4},
    {"NUMEMP",    "CHARACTER",    3, 0},
    {"REDCANT",   "INTEGER",      4, 0},
    {"REDPREC",   "INTEGER",      4, 0},
    {"REDTOTAL",  "INTEGER",      4, 0},
    {"ACCBASE",   "LOGICAL",      1, 0},
    {"EXENTAIVA", "LOGICAL",      1, 0},
};
// NUMP is 8 wide, so a shorter works code needs its trailing blanks in a search key: "A12" takes
// five before the number.
inline constexpr TagSpec cFITPRE_DBF_Tags[] = {
    {"NUMP", "NUMP+NUMERO"},
};
inline constexpr TagSpec cMEDIC_DBF_Tags[] = {
    {"NPRE", "NPRE+NUMPRE+MASTER+SUBCAP+STR(ORDEN)"},
};
// The works' MEDICERT declares NUMPRE with 5 characters, where MEDIC has 4. A four-character
// budget number therefore needs one blank after it before CAP or MASTER in these keys.
inline constexpr TagSpec cMEDICERT_DBF_Tags[] = {
    {"NUMPRE",   "NUMPRE+CAP+SUBCAP+STR(ORDEN)"},
    {"CERTIFIC", "NUMPRE+MASTER+SUBCAP+STR(ORDEN)"},
};
inline constexpr TagSpec cNOTACERT_DBF_Tags[] = {
    {"NOBRA", "NOBRA+NUMPRE+CAP+SUBCAP"},
};
inline constexpr TagSpec cRESCERT_dbf_Tags[] = {
    {"NOBRA",    "NOBRA+NUMPRE+MASTER+CAP+SUBCAP+STR(NUMCERT)"},
    {"CERTIFIC", "NOBRA+NUMPRE+MASTER+STR(NIVEL)+STR(ORDEN)+STR(NUMCERT)"},
    {"OLDCERT",  "NOBRA+NUMPRE+MASTER+SUBCAP+STR(NUMCERT)"},
    {"NUMPRE",   "NUMPRE+MASTER+CAP+SUBCAP"},
};
// NUMPRE is 20 wide here against 4 in FITPRE's NUMERO, so trim or pad before comparing them.
inline constexpr FieldSpec cSUBCONT_DBF_Fields[] = {
    {"NOBRA",      "CHARACTER",    8, 0},
    {"ORDEN",      "INTEGER",      4, 0},
    {"TIPO",       "CHARACTER",   40, 0},
    {"NOMBRE",     "CHARACTER",   45, 0},
    {"TELCONT",    "CHARACTER",   25, 0},
    {"CODI",       "CHARACTER",    5, 0},
    {"CONTRATO",   "CHARACTER",  255, 0},
    {"FECCONT",    "DATE",         8, 0},
    {"IMPCONT",    "NUMERIC",     14, 3},
    {"NOTAS",      "MEMO",        10, 0},
    {"OBJETOCONT", "CHARACTER",  255, 0},
    {"NUMPRE",     "CHARACTER",   20, 0},
};
inline constexpr TagSpec cSUBCONT_DBF_Tags[] = {
    {"ORDEN", "ORDEN"},
};
// NUMPRE and TIPO start with the budget; CODIGO and TIPOGEN leave it out and so run across
// budgets.
inline constexpr TagSpec cTOTALES_DBF_Tags[] = {
    {"CODIGO",  "CODIGO"},
    {"NUMPRE",  "NUMPRE+CODIGO"},
    {"TIPO",    "NUMPRE+TIPO+CODIGO"},
    {"TIPOGEN", "TIPO+CODIGO"},
};

} // namespace tabledesc
