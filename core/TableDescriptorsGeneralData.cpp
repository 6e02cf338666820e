// The 78 tables of the general database, in the order the structure check and the rebuild visit them.
//
// One block per table: file name as it is spelled on disk, memo block size, fields in
// table order (name, type, length, decimals) and index tags in creation order (name, key).
// Every tag is a compound tag of the table's structural index.

#include "core/TableDescriptorsData.h"
#include "core/TableDescriptorsSharedData.h"

namespace tabledesc {
namespace {

const std::span<const TagSpec> kNoTags;

// 0  ACCESOS.dbf  (no memo file)
// Rights of each user on each main-menu entry: user code, trimmed menu caption, permission level 0
// to 3, access flag.
const FieldSpec gACCESOS_dbf_Fields[] = {
    {"CODIGO",  "CHARACTER",    3, 0},
    {"MENU",    "CHARACTER",   40, 0},
    {"PERMISO", "INTEGER",      4, 0},
    {"ACCESO",  "LOGICAL",      1, 0},
};
const TagSpec gACCESOS_dbf_Tags[] = {
    {"CODIGO", "CODIGO+MENU"},
};

// 1  ads_err.dbf  (no memo file)
// The layout of the database server's error log; no window or data module of the system opens it.
const FieldSpec gads_err_dbf_Fields[] = {
    {"DATE",       "DATE",         8, 0},
    {"TIME",       "CHARACTER",    8, 0},
    {"THREAD_NUM", "NUMERIC",      8, 0},
    {"ERR_CLASS",  "NUMERIC",     10, 0},
    {"ERROR_CODE", "NUMERIC",     10, 0},
    {"ADS_SOURCE", "CHARACTER",   12, 0},
    {"SRC_LINE",   "NUMERIC",      5, 0},
    {"CNNCT_NUM",  "NUMERIC",      5, 0},
    {"CNNCT_NAME", "CHARACTER",   15, 0},
    {"FILENAME",   "CHARACTER",   50, 0},
    {"ADS_VER",    "CHARACTER",   12, 0},
    {"ENVIRONMNT", "CHARACTER",   12, 0},
    {"OS_VERSION", "CHARACTER",   12, 0},
};

// 2  ANTICIP.dbf  (no memo file)
// Salary advances of workers.
const FieldSpec gANTICIP_dbf_Fields[] = {
    {"CODI",    "CHARACTER",    5, 0},
    {"DATA",    "DATE",         8, 0},
    {"DESC",    "CHARACTER",   80, 0},
    {"MESDTO",  "INTEGER",      4, 0},
    {"ANYDTO",  "INTEGER",      4, 0},
    {"DESCONT", "LOGICAL",      1, 0},
    {"IMPORTE", "NUMERIC",     14, 4},
};
const TagSpec gANTICIP_dbf_Tags[] = {
    {"CODI",   "CODI+DTOS(DATA)"},
    {"MESDTO", "ANYDTO+MESDTO"},
};

// 3  Bancos.dbf  (no memo file)
// Banks: code, name, address, contact data and bank account.
const FieldSpec gBancos_dbf_Fields[] = {
    {"BANC",     "CHARACTER",    4, 0},
    {"NOMBANC",  "CHARACTER",   80, 0},
    {"TELBANC",  "CHARACTER",   20, 0},
    {"DIRBANC",  "CHARACTER",   45, 0},
    {"POBLBANC", "CHARACTER",   45, 0},
    {"EMAIL",    "CHARACTER",   80, 0},
    {"URL",      "CHARACTER",   80, 0},
    {"IBANPAIS", "CHARACTER",    2, 0},
    {"IBANDC",   "CHARACTER",    2, 0},
    {"ENTITAT",  "CHARACTER",    4, 0},
    {"SUCUR",    "CHARACTER",    4, 0},
    {"DC",       "CHARACTER",    2, 0},
    {"NUMCCC",   "CHARACTER",   10, 0},
};
const TagSpec gBancos_dbf_Tags[] = {
    {"BANC",    "BANC"},
    {"NOMBANC", "NOMBANC"},
    {"ENTITAT", "ENTITAT+SUCUR+DC+NUMCCC"},
};

// 4  CabExistencias.dbf  (memo block 64)
// Warehouse document headers: document kind, number, date, works, operator, notes, budget and
// report type.
const FieldSpec gCabExistencias_dbf_Fields[] = {
    {"TIPO",     "CHARACTER",    1, 0},
    {"NUM",      "INTEGER",      4, 0},
    {"DATA",     "DATE",         8, 0},
    {"OBRA",     "CHARACTER",    8, 0},
    {"OPERARIO", "CHARACTER",    3, 0},
    {"NOTAS",    "MEMO",        10, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"TIPPART",  "CHARACTER",    1, 0},
};
const TagSpec gCabExistencias_dbf_Tags[] = {
    {"TIPO",   "TIPO"},
    {"OBRA",   "OBRA+TIPO+DTOS(DATA)"},
    {"NUM",    "NUM"},
    {"NUMPRE", "OBRA+NUMPRE+TIPPART+DTOS(DATA)"},
};

// 5  CABOFERTA.dbf  (memo block 512)
// General copy of the works table. Offer headers on a budget: one row per offer requested from a
// supplier on budget items.

// 6  Calendari.dbf  (no memo file)
// Holidays of the work calendar.
const FieldSpec gCalendari_dbf_Fields[] = {
    {"ANYO",   "CHARACTER",    4, 0},
    {"DATA",   "DATE",         8, 0},
    {"FIESTA", "CHARACTER",   30, 0},
};
const TagSpec gCalendari_dbf_Tags[] = {
    {"DATA", "DATA"},
    {"ANYO", "ANYO+DTOS(DATA)"},
};

// 7  CAPCOST.dbf  (memo block 64)
// General copy of the works table. Cost chapters and items of the works (the works' cost structure,
// built from a budget).
const FieldSpec gCAPCOST_dbf_Fields[] = {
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
const TagSpec gCAPCOST_dbf_Tags[] = {
    {"NOBRA",    "NOBRA+NUMPRE+CAP+SUBCAP"},
    {"DENOMPRE", "DENOMPRE"},
    {"NUMPRE",   "NUMPRE+MASTER+STR(NIVEL)+STR(ORDEN)"},
    {"CODIGO",   "NUMPRE+CODIGO"},
};

// 8  Categorias.dbf  (no memo file)
// Client categories, the CATEG of clients.
const FieldSpec gCategorias_dbf_Fields[] = {
    {"CATEG",   "CHARACTER",    3, 0},
    {"DESCRIP", "CHARACTER",   50, 0},
};
const TagSpec gCategorias_dbf_Tags[] = {
    {"CATEG",   "CATEG"},
    {"DESCRIP", "DESCRIP"},
};

// 9  Clientes.DBF  (memo block 64)
// Clients: code of five zero-padded digits, names, address, contact data, payment method, ledger
// account, category, bank account, payment day, default VAT rate, second holder.
const FieldSpec gClientes_DBF_Fields[] = {
    {"CODI",      "CHARACTER",    5, 0},
    {"NOM",       "CHARACTER",   80, 0},
    {"NOMCOM",    "CHARACTER",   80, 0},
    {"DIRECCIO",  "CHARACTER",   50, 0},
    {"CP",        "CHARACTER",    5, 0},
    {"POBLACIO",  "CHARACTER",   50, 0},
    {"PROVINCIA", "CHARACTER",   50, 0},
    {"CONTACTO",  "CHARACTER",   60, 0},
    {"CIF",       "CHARACTER",   20, 0},
    {"TEL1",      "CHARACTER",   20, 0},
    {"TEL2",      "CHARACTER",   20, 0},
    {"FAX",       "CHARACTER",   20, 0},
    {"MOVIL1",    "CHARACTER",   20, 0},
    {"MOVIL2",    "CHARACTER",   20, 0},
    {"EMAIL",     "CHARACTER",   50, 0},
    {"URL",       "CHARACTER",   50, 0},
    {"ETIQUETA",  "MEMO",        10, 0},
    {"FPAGO",     "CHARACTER",    3, 0},
    {"CTACBLE",   "CHARACTER",   12, 0},
    {"OBSERVAC",  "MEMO",        10, 0},
    {"CATEG",     "CHARACTER",    3, 0},
    {"IBANPAIS",  "CHARACTER",    2, 0},
    {"IBANDC",    "CHARACTER",    2, 0},
    {"BANC",      "CHARACTER",    4, 0},
    {"SUCURSAL",  "CHARACTER",    4, 0},
    {"DC",        "CHARACTER",    2, 0},
    {"NUMCC",     "CHARACTER",   10, 0},
    {"DIAPAGO",   "INTEGER",      4, 0},
    {"IVADEF",    "NUMERIC",      6, 2},
    {"NOM2",      "CHARACTER",   80, 0},
    {"NIF2",      "CHARACTER",   80, 0},
};
const TagSpec gClientes_DBF_Tags[] = {
    {"CODI",       "CODI"},
    {"NOM",        "NOM"},
    {"CONTACTO",   "CONTACTO"},
    {"TEL1",       "TEL1"},
    {"CP",         "CP"},
    {"CATEGORIAS", "CATEG+NOM"},
    {"CIF",        "CIF"},
    {"CTACBLE",    "CTACBLE"},
};

// 10  CODCERT.dbf  (memo block 64)
// General copy of the works table. Certification tree: one row per node of a budget tree with the
// quantity certified to origin and the prices used for certifying.
const FieldSpec gCODCERT_dbf_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    5, 0},
    {"DENOMPRE", "CHARACTER",  240, 0},
    {"CAP",      "CHARACTER",    2, 0},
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
const TagSpec gCODCERT_dbf_Tags[] = {
    {"SUBCAP",    "NUMPRE+SUBCAP+CAP"},
    {"NUMPRECAP", "NUMPRE+CAP+SUBCAP"},
    {"NUMPRE",    "NUMPRE+MASTER+STR(NIVEL)+STR(ORDEN)"},
    {"SUBCAPORD", "NUMPRE+SUBCAP+STR(ORDEN)"},
    {"CODIGO",    "NUMPRE+CODIGO"},
    {"ORDENPLA",  "NUMPRE+IIF(SUBCAP='0000',CODIGO,MASTER)+STR(NIVEL)"},
};

// 11  CODPOS.dbf  (no memo file)
// Postal codes with their place names, looked up from contact addresses.
const FieldSpec gCODPOS_dbf_Fields[] = {
    {"CODIGO", "CHARACTER",    5, 0},
    {"NOMBRE", "CHARACTER",   50, 0},
};
const TagSpec gCODPOS_dbf_Tags[] = {
    {"CODIGO", "CODIGO"},
    {"NOMBRE", "NOMBRE"},
};

// 12  Codpre.DBF  (memo block 64)
// General copy of the works table. Budget tree of every budget of the works: one row per root,
// chapter or item.
const FieldSpec gCodpre_DBF_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"DENOMPRE", "CHARACTER",  240, 0},
    {"CAP",      "CHARACTER",    2, 0},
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
const TagSpec gCodpre_DBF_Tags[] = {
    {"POR SUBCAP", "NUMPRE+SUBCAP+CAP"},
    {"CONTRATA",   "CODIPRO"},
    {"NUMPRE",     "NUMPRE+MASTER+STR(NIVEL)+STR(ORDEN)"},
    {"CODIGO",     "NUMPRE+CODIGO"},
    {"CAPITULOS",  "NUMPRE+CAP+SUBCAP"},
    {"ORDSUBCAP",  "NUMPRE+SUBCAP+STR(ORDEN)"},
    {"DENOMPRE",   "DENOMPRE"},
    {"ORDENPLA",   "NUMPRE+IIF(SUBCAP='0000',CODIGO,MASTER)"},
};

// 13  CONCDESCOMP.DBF  (memo block 64)
// General copy of the works table. Decomposition template of each compound concept, keyed by the
// concept code in MASTER.

// 14  Concept.DBF  (no memo file)
// General copy of the works table. Closing concepts of a budget's summary (percentages and amounts
// after the budget total).
const FieldSpec gConcept_DBF_Fields[] = {
    {"OBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    4, 0},
    {"ORDEN",   "INTEGER",      4, 0},
    {"DESCRIP", "CHARACTER",  240, 0},
    {"PORCEN",  "NUMERIC",      5, 2},
    {"ACUMULA", "LOGICAL",      1, 0},
    {"IMPORT",  "NUMERIC",     14, 2},
    {"DTO",     "LOGICAL",      1, 0},
};
const TagSpec gConcept_DBF_Tags[] = {
    {"OBRA", "OBRA+NUMPRE+STR(ORDEN)"},
};

// 15  Config.DBF  (no memo file)
// Company settings: one row per company.
const FieldSpec gConfig_DBF_Fields[] = {
    {"NUMERO",     "CHARACTER",    3, 0},
    {"NOMBRE",     "CHARACTER",   40, 0},
    {"RAZONSOC",   "CHARACTER",   40, 0},
    {"CIF",        "CHARACTER",   20, 0},
    {"DIRECC",     "CHARACTER",   40, 0},
    {"CP",         "CHARACTER",   10, 0},
    {"POBLACION",  "CHARACTER",   40, 0},
    {"COMUNIDAD",  "CHARACTER",   40, 0},
    {"PAIS",       "CHARACTER",   40, 0},
    {"TELEFONO",   "CHARACTER",   20, 0},
    {"TELEFONO2",  "CHARACTER",   20, 0},
    {"FAX",        "CHARACTER",   20, 0},
    {"MOVIL",      "CHARACTER",   20, 0},
    {"EMAIL",      "CHARACTER",   80, 0},
    {"WEB",        "CHARACTER",   80, 0},
    {"ENEUROS",    "LOGICAL",      1, 0},
    {"INTROTAB",   "LOGICAL",      1, 0},
    {"VALOREURO",  "NUMERIC",      7, 3},
    {"DIRINFORM",  "CHARACTER",  255, 0},
    {"REPRESENT",  "CHARACTER",   40, 0},
    {"DNIREP",     "CHARACTER",   20, 0},
    {"VERMAUX",    "LOGICAL",      1, 0},
    {"INCCOMCOS",  "NUMERIC",     10, 2},
    {"INCCOSVTA",  "NUMERIC",     10, 2},
    {"STOCKPART",  "LOGICAL",      1, 0},
    {"STOCKEXIST", "LOGICAL",      1, 0},
    {"HNDEF",      "NUMERIC",     10, 2},
    {"HEDEFEST",   "NUMERIC",     10, 2},
    {"HEDEFHIV",   "NUMERIC",     10, 2},
    {"PRPRES",     "NUMERIC",      1, 0},
    {"PORBI",      "NUMERIC",      6, 2},
    {"PORIVA",     "NUMERIC",      6, 2},
    {"USARBI",     "LOGICAL",      1, 0},
    {"ACTPREUS",   "LOGICAL",      1, 0},
    {"SOLO1PREC",  "LOGICAL",      1, 0},
    {"COPYTEXT",   "LOGICAL",      1, 0},
    {"COPYDESC",   "LOGICAL",      1, 0},
    {"COLOR",      "INTEGER",      4, 0},
    {"FACTAG",     "LOGICAL",      1, 0},
    {"ACTPVPPROV", "LOGICAL",      1, 0},
    {"ACTPREMAT",  "LOGICAL",      1, 0},
    {"ACCBASE",    "LOGICAL",      1, 0},
    {"BLPRECERT",  "LOGICAL",      1, 0},
    {"REDDECPU",   "INTEGER",      4, 0},
    {"REDDECTOT",  "INTEGER",      4, 0},
    {"REDCANT",    "INTEGER",      4, 0},
    {"NUMNFC",     "CHARACTER",   20, 0},
    {"DECCANTPRE", "INTEGER",      4, 0},
    {"DECPRPRE",   "INTEGER",      4, 0},
    {"DECTOTPRE",  "INTEGER",      4, 0},
    {"NUMREA",     "CHARACTER",   15, 0},
    {"UBDOCREA",   "CHARACTER",  180, 0},
    {"SPA",        "LOGICAL",      1, 0},
    {"CODSPA",     "CHARACTER",    5, 0},
    {"NOMSPA",     "CHARACTER",   45, 0},
    {"UBCONTSPA",  "CHARACTER",  180, 0},
    {"PPREV",      "LOGICAL",      1, 0},
    {"UBPPREV",    "CHARACTER",  180, 0},
    {"EVRL",       "LOGICAL",      1, 0},
    {"UBEVRL",     "CHARACTER",  180, 0},
    {"PLANPREV",   "LOGICAL",      1, 0},
    {"UBPLANPREV", "CHARACTER",  180, 0},
    {"IVAGENERAL", "NUMERIC",      6, 2},
    {"IVAREDUCID", "NUMERIC",      6, 2},
    {"DESACT",     "LOGICAL",      1, 0},
    {"NUMSS",      "CHARACTER",   12, 0},
    {"SEGURO",     "LOGICAL",      1, 0},
    {"FECHALIMIT", "DATE",         8, 0},
    {"MESLIMIT",   "INTEGER",      4, 0},
    {"DIRDATA",    "CHARACTER",  255, 0},
    {"IRPF",       "NUMERIC",      6, 2},
    {"TIPACTPREU", "INTEGER",      4, 0},
};

// 16  DataParte.dbf  (no memo file)
// Header card of a works and date for printed work reports.
const FieldSpec gDataParte_dbf_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPART",  "INTEGER",      4, 0},
    {"DATA",     "DATE",         8, 0},
    {"NOM1",     "CHARACTER",   45, 0},
    {"NOM2",     "CHARACTER",   45, 0},
    {"NOM3",     "CHARACTER",   45, 0},
    {"NIF1",     "CHARACTER",   11, 0},
    {"NIF2",     "CHARACTER",   11, 0},
    {"NIF3",     "CHARACTER",   11, 0},
    {"DIR",      "CHARACTER",   40, 0},
    {"CP",       "CHARACTER",    5, 0},
    {"POBLACIO", "CHARACTER",   40, 0},
    {"TELEF1",   "CHARACTER",   20, 0},
    {"TELEF2",   "CHARACTER",   20, 0},
    {"OBRA",     "CHARACTER",   63, 0},
    {"EMPLA",    "CHARACTER",   55, 0},
    {"TERM",     "CHARACTER",   30, 0},
    {"EMAIL",    "CHARACTER",  100, 0},
};
const TagSpec gDataParte_dbf_Tags[] = {
    {"NOBRA",   "NOBRA+DTOS(DATA)"},
    {"NUMPART", "NUMPART"},
};

// 17  DBCAPITULO.dbf  (memo block 512)
// Chapters of the price base.
const FieldSpec gDBCAPITULO_dbf_Fields[] = {
    {"CAP",        "CHARACTER",    2, 0},
    {"DESCAP",     "CHARACTER",   80, 0},
    {"DESCRIPCIO", "MEMO",        10, 0},
};
const TagSpec gDBCAPITULO_dbf_Tags[] = {
    {"CAP",    "CAP"},
    {"DESCAP", "DESCAP"},
};

// 18  DBCodpre.DBF  (memo block 64)
// Items of the price base, detail of the chapters by CAP.
const FieldSpec gDBCodpre_DBF_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"DENOMPRE", "CHARACTER",  120, 0},
    {"CAP",      "CHARACTER",    2, 0},
    {"SUBCAP",   "CHARACTER",   15, 0},
    {"NIVEL",    "INTEGER",      4, 0},
    {"CODIGO",   "CHARACTER",   15, 0},
    {"DESC1",    "MEMO",        10, 0},
    {"CANT",     "NUMERIC",      9, 3},
    {"PREMAT",   "NUMERIC",     16, 4},
    {"PREMOB",   "NUMERIC",     16, 4},
    {"PREOFI",   "NUMERIC",     16, 4},
    {"MEDAUX",   "NUMERIC",      6, 2},
    {"LOCK",     "LOGICAL",      1, 0},
    {"DATA",     "DATE",         8, 0},
    {"UD",       "CHARACTER",    3, 0},
};
const TagSpec gDBCodpre_DBF_Tags[] = {
    {"CAP",       "CAP+CODIGO"},
    {"DENOMPRE",  "DENOMPRE"},
    {"CAPSUBCAP", "CAP+SUBCAP"},
    {"CODIGO",    "CODIGO"},
    {"CAPDENOM",  "CAP+DENOMPRE"},
};

// 19  DBDESCOMP.DBF  (no memo file)
// Decomposition lines of price-base items, detail of the items by CAP and SUBCAP.
const FieldSpec gDBDESCOMP_DBF_Fields[] = {
    {"CAP",       "CHARACTER",    2, 0},
    {"SUBCAP",    "CHARACTER",   15, 0},
    {"ORDEN",     "NUMERIC",     10, 4},
    {"TIPO",      "CHARACTER",    1, 0},
    {"CODIGO",    "CHARACTER",   15, 0},
    {"DESCLINEA", "CHARACTER",   60, 0},
    {"CANT",      "NUMERIC",     10, 4},
    {"FACTOR",    "NUMERIC",      6, 2},
    {"PRECIO",    "NUMERIC",     12, 4},
    {"PCOST",     "NUMERIC",     12, 4},
    {"DATA",      "DATE",         8, 0},
    {"PARAM",     "LOGICAL",      1, 0},
};
const TagSpec gDBDESCOMP_DBF_Tags[] = {
    {"CAP", "CAP+SUBCAP+str(ORDEN)"},
};

// 20  DESCOMP.DBF  (memo block 64)
// General copy of the works table. Price decomposition lines of budget items.
const FieldSpec gDESCOMP_DBF_Fields[] = {
    {"NPRE",      "CHARACTER",    8, 0},
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"CAP",       "CHARACTER",    2, 0},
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

// 21  DESTAJOS.dbf  (no memo file)
// Piecework items per worker, works and budget chapter; no window or data module of the system
// opens it.
const FieldSpec gDESTAJOS_dbf_Fields[] = {
    {"CODIPE",   "CHARACTER",    5, 0},
    {"OBRA",     "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"CODCAP",   "CHARACTER",    2, 0},
    {"CODPART",  "CHARACTER",    3, 0},
    {"DESCRIP",  "CHARACTER",   40, 0},
    {"CANTPRE",  "NUMERIC",     15, 3},
    {"CANTREAL", "NUMERIC",     15, 3},
    {"PCOST",    "NUMERIC",     15, 3},
    {"PVP",      "NUMERIC",     15, 3},
    {"FIN",      "LOGICAL",      1, 0},
    {"CODIMAT",  "CHARACTER",   15, 0},
};
const TagSpec gDESTAJOS_dbf_Tags[] = {
    {"CODIPE", "CODIPE+OBRA+NUMPRE"},
    {"OBRA",   "OBRA+NUMPRE+CODCAP+CODPART"},
};

// 22  DetExistencias.dbf  (no memo file)
// Warehouse document lines: kind, number, article, units, prices, location, supplier, delivery
// note, date, supplier-invoice link.
const FieldSpec gDetExistencias_dbf_Fields[] = {
    {"TIPO",      "CHARACTER",    1, 0},
    {"NUM",       "INTEGER",      4, 0},
    {"CODART",    "CHARACTER",   15, 0},
    {"UD",        "NUMERIC",     14, 3},
    {"PCOST",     "NUMERIC",     16, 4},
    {"PVP",       "NUMERIC",     16, 4},
    {"UBICA",     "CHARACTER",    4, 0},
    {"CODIPRO",   "CHARACTER",    5, 0},
    {"NUMALB",    "CHARACTER",   20, 0},
    {"FECHA",     "DATE",         8, 0},
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"TIPPART",   "CHARACTER",    1, 0},
    {"COMP",      "LOGICAL",      1, 0},
    {"COMPFRA",   "LOGICAL",      1, 0},
    {"PORDESC",   "NUMERIC",     10, 2},
    {"NUMFRAPRO", "CHARACTER",   20, 0},
    {"NUMAP",     "NUMERIC",      6, 0},
    {"FECFRAPRO", "DATE",         8, 0},
    {"NOBRA",     "CHARACTER",    8, 0},
};
const TagSpec gDetExistencias_dbf_Tags[] = {
    {"TIPO",       "TIPO"},
    {"NUM",        "NUM"},
    {"CODIPRO",    "CODIPRO+NUMALB"},
    {"CODART",     "CODART+DTOS(FECHA)"},
    {"PROVEEDOR",  "CODIPRO+NOBRA+DTOS(FECHA)"},
    {"CODARTOBRA", "CODART+NOBRA+DTOS(FECHA)"},
    {"OBRAYFECHA", "NOBRA+DTOS(FECHA)"},
    {"PROVFECHA",  "CODIPRO+DTOS(FECHA)"},
};

// 23  DetFraCli.dbf  (memo block 64)
// Sales-invoice lines.
const FieldSpec gDetFraCli_dbf_Fields[] = {
    {"NOBRA",   "CHARACTER",    8, 0},
    {"NUMEMP",  "CHARACTER",    3, 0},
    {"NUMFAC",  "CHARACTER",    6, 0},
    {"SERIE",   "CHARACTER",    4, 0},
    {"ORD",     "NUMERIC",     10, 3},
    {"DATA",    "DATE",         8, 0},
    {"TEXT",    "MEMO",        10, 0},
    {"CANT",    "NUMERIC",     12, 3},
    {"PCOST",   "NUMERIC",     16, 4},
    {"PVP",     "NUMERIC",     16, 4},
    {"CODIMAT", "CHARACTER",   15, 0},
    {"TIPLIN",  "CHARACTER",    1, 0},
};
const TagSpec gDetFraCli_dbf_Tags[] = {
    {"ORDEN",  "ORD"},
    {"NOBRA",  "NOBRA+SERIE+NUMFAC+STR(ORD)"},
    {"NUMFAC", "SERIE+NUMFAC+STR(ORD)"},
    {"NUMEMP", "NUMEMP+SERIE+NUMFAC+STR(ORD)"},
};

// 24  DetFraCompra.dbf  (no memo file)
// Supplier-invoice lines by entry number, supplier and article with their works and cost chapter;
// no window or data module of the system opens it.
const FieldSpec gDetFraCompra_dbf_Fields[] = {
    {"APUNT",    "NUMERIC",      6, 0},
    {"CODIPROV", "CHARACTER",    5, 0},
    {"LIN",      "INTEGER",      4, 0},
    {"CODART",   "CHARACTER",   15, 0},
    {"DESCRIP",  "CHARACTER",   80, 0},
    {"NOBRA",    "CHARACTER",    8, 0},
    {"CAP",      "CHARACTER",    2, 0},
    {"SUBCAP",   "CHARACTER",    3, 0},
    {"CANT",     "NUMERIC",     12, 3},
    {"PCOMPRA",  "NUMERIC",     16, 4},
    {"PCOSTE",   "NUMERIC",     16, 4},
    {"DATA",     "DATE",         8, 0},
};
const TagSpec gDetFraCompra_dbf_Tags[] = {
    {"APUNT",    "APUNT"},
    {"CODIPROV", "CODIPROV"},
    {"CODART",   "CODART"},
    {"NOBRA",    "NOBRA+CAP+SUBCAP"},
};

// 25  DETOFERTA.dbf  (memo block 64)
// General copy of the works table. Offer lines taken from budget items; the offer window adds one
// price column per supplier to it.
const FieldSpec gDETOFERTA_dbf_Fields[] = {
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"CODOFERTA", "CHARACTER",   10, 0},
    {"CODPROV",   "CHARACTER",    5, 0},
    {"POS",       "INTEGER",      4, 0},
    {"DATAPET",   "DATE",         8, 0},
    {"DATARECEP", "DATE",         8, 0},
    {"CODIGO",    "CHARACTER",   15, 0},
    {"CAP",       "CHARACTER",    2, 0},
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

// 26  DETSUPERF.dbf  (no memo file)
// General copy of the works table. Built surface per floor of the works.
const FieldSpec gDETSUPERF_dbf_Fields[] = {
    {"NOBRA",      "CHARACTER",    8, 0},
    {"DESCPLANTA", "CHARACTER",   40, 0},
    {"SUP",        "NUMERIC",      8, 2},
    {"UD",         "INTEGER",      4, 0},
};
const TagSpec gDETSUPERF_dbf_Tags[] = {
    {"NOBRA", "NOBRA"},
};

// 27  DIRECCIONES.dbf  (memo block 64)
// Further addresses of clients (TIPO "C") and suppliers (TIPO "P").
const FieldSpec gDIRECCIONES_dbf_Fields[] = {
    {"CODI",      "CHARACTER",    5, 0},
    {"TIPO",      "CHARACTER",    1, 0},
    {"TITULO",    "CHARACTER",   25, 0},
    {"DIRECCIO",  "CHARACTER",   50, 0},
    {"CP",        "CHARACTER",    5, 0},
    {"POBLACIO",  "CHARACTER",   50, 0},
    {"PROVINCIA", "CHARACTER",   50, 0},
    {"CONTACTO",  "CHARACTER",   60, 0},
    {"TEL1",      "CHARACTER",   30, 0},
    {"TEL2",      "CHARACTER",   30, 0},
    {"EMAIL",     "CHARACTER",  100, 0},
    {"WEB",       "CHARACTER",  100, 0},
    {"ETIQUETA",  "MEMO",        10, 0},
    {"MOSTRAR",   "LOGICAL",      1, 0},
};
const TagSpec gDIRECCIONES_dbf_Tags[] = {
    {"CODI", "CODI+TIPO"},
};

// 28  EPIPERSONAL.dbf  (memo block 64)
// Protective equipment handed to a worker.
const FieldSpec gEPIPERSONAL_dbf_Fields[] = {
    {"CODI",      "CHARACTER",    5, 0},
    {"TIPOEPI",   "CHARACTER",    2, 0},
    {"DESCEPI",   "CHARACTER",   40, 0},
    {"FECENTEPI", "DATE",         8, 0},
    {"MOTRET",    "CHARACTER",   50, 0},
    {"FECRET",    "DATE",         8, 0},
    {"FECNEPI",   "DATE",         8, 0},
    {"FIRMA",     "BINARY",      10, 0},
};
const TagSpec gEPIPERSONAL_dbf_Tags[] = {
    {"CODI", "CODI"},
};

// 29  FABRICANTES.dbf  (no memo file)
// Manufacturer names picked from the material card.
const FieldSpec gFABRICANTES_dbf_Fields[] = {
    {"FABRICANTE", "CHARACTER",   25, 0},
};

// 30  Facturas.dbf  (no memo file)
// Sales-invoice headers: identity company, series and number, works, client, amounts and
// percentages, invoice kind, holder data, currency.
const FieldSpec gFacturas_dbf_Fields[] = {
    {"NOBRA",     "CHARACTER",    8, 0},
    {"NUMFAC",    "CHARACTER",    6, 0},
    {"SERIE",     "CHARACTER",    4, 0},
    {"DATAFAC",   "DATE",         8, 0},
    {"CLIENFAC",  "CHARACTER",    5, 0},
    {"IMPBRUT",   "NUMERIC",     16, 4},
    {"BASIMP",    "NUMERIC",     16, 4},
    {"SUPLIDOS",  "NUMERIC",     16, 4},
    {"IMPACTA",   "NUMERIC",     16, 4},
    {"PORRET",    "NUMERIC",      6, 2},
    {"PORDTO",    "NUMERIC",      6, 2},
    {"PORBENIND", "NUMERIC",      6, 2},
    {"PORIVA",    "NUMERIC",      6, 2},
    {"FORMAPAGO", "CHARACTER",    3, 0},
    {"DESCFP",    "CHARACTER",   80, 0},
    {"TIPFACT",   "CHARACTER",    1, 0},
    {"NOMFACT",   "CHARACTER",   90, 0},
    {"NIFFACT",   "CHARACTER",   20, 0},
    {"DIRFACT",   "CHARACTER",   50, 0},
    {"POBFACT",   "CHARACTER",   50, 0},
    {"CPFACT",    "CHARACTER",    5, 0},
    {"TELFACT",   "CHARACTER",   20, 0},
    {"CONTACTO",  "CHARACTER",   50, 0},
    {"LRETIVA",   "LOGICAL",      1, 0},
    {"AGMOB",     "LOGICAL",      1, 0},
    {"NUMEMP",    "CHARACTER",    3, 0},
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"DENOMPRE",  "CHARACTER",   80, 0},
    {"LCK",       "LOGICAL",      1, 0},
    {"MONEDA",    "CHARACTER",    3, 0},
    {"VALOR",     "NUMERIC",     15, 4},
    {"DESCACTA",  "CHARACTER",   40, 0},
    {"NUMNCF",    "INTEGER",      4, 0},
    {"EXENTAIVA", "LOGICAL",      1, 0},
    {"PORIRPF",   "NUMERIC",      6, 2},
    {"NOMCLI2",   "CHARACTER",   90, 0},
    {"NIFCLI2",   "CHARACTER",   20, 0},
    {"NOTAS",     "CHARACTER",  255, 0},
};
const TagSpec gFacturas_dbf_Tags[] = {
    {"CLIENTE",    "CLIENFAC+DTOS(DATAFAC)"},
    {"FECHA",      "DTOS(DATAFAC)+SERIE+NUMFAC"},
    {"NOBRA",      "NOBRA+SERIE+NUMFAC+DTOS(DATAFAC)"},
    {"NUMERO",     "SERIE+NUMFAC"},
    {"EMPRESA",    "NUMEMP+NOBRA+DTOS(DATAFAC)"},
    {"EMPDATA",    "NUMEMP+DTOS(DATAFAC)"},
    {"EMPNUMFAC",  "NUMEMP+SERIE+NUMFAC"},
    {"EMPTIPO",    "NUMEMP+TIPFACT+SERIE+NUMFAC"},
    {"TIPOFRA",    "TIPFACT+SERIE+NUMFAC"},
    {"EMPCLIENTE", "NUMEMP+CLIENFAC+DTOS(DATAFAC)"},
    {"NUMNCF",     "NUMNCF"},
};

// 31  Familias.dbf  (no memo file)
// Material families.
const FieldSpec gFamilias_dbf_Fields[] = {
    {"CODI", "CHARACTER",    3, 0},
    {"DESC", "CHARACTER",   60, 0},
};
const TagSpec gFamilias_dbf_Tags[] = {
    {"CODI", "CODI"},
    {"DESC", "DESC"},
};

// 32  FITPRE.DBF  (memo block 64)
// General copy of the works table. Works card: one row per budget of the works.

// 33  FPAGO.DBF  (no memo file)
// Payment methods: number of due dates, days to the first and between them, ledger account, bank
// account, whole-month due dates.
const FieldSpec gFPAGO_DBF_Fields[] = {
    {"CODIGO",   "CHARACTER",    3, 0},
    {"DESC",     "CHARACTER",   30, 0},
    {"NUMVTOS",  "INTEGER",      4, 0},
    {"DIASINI",  "INTEGER",      4, 0},
    {"DIAS",     "INTEGER",      4, 0},
    {"CTACTBLE", "CHARACTER",   12, 0},
    {"IBANPAIS", "CHARACTER",    2, 0},
    {"IBANDC",   "CHARACTER",    2, 0},
    {"BANC",     "CHARACTER",    4, 0},
    {"SUCUR",    "CHARACTER",    4, 0},
    {"DC",       "CHARACTER",    2, 0},
    {"CCC",      "CHARACTER",   10, 0},
    {"VTOMES",   "LOGICAL",      1, 0},
};
const TagSpec gFPAGO_DBF_Tags[] = {
    {"CODIGO", "CODIGO"},
    {"DESC",   "DESC"},
};

// 34  GRUPOS.dbf  (no memo file)
// Groups: code, name, kind and sale price; opened by the general data module as Grupos.
const FieldSpec gGRUPOS_dbf_Fields[] = {
    {"COD",   "CHARACTER",    3, 0},
    {"GRUPO", "CHARACTER",   25, 0},
    {"TIPO",  "CHARACTER",    1, 0},
    {"PVP",   "NUMERIC",     10, 2},
};
const TagSpec gGRUPOS_dbf_Tags[] = {
    {"GRUPO", "GRUPO"},
};

// 35  Infcontrol.DBF  (no memo file)
// Report catalogue: one row per linked report template, with company, report type, caption,
// template file, printer and copies; edited on the "Informes" page of the company settings and read
// by every print path.
const FieldSpec gInfcontrol_DBF_Fields[] = {
    {"NUMEMP",  "CHARACTER",    3, 0},
    {"CODIGO",  "INTEGER",      4, 0},
    {"TIPO",    "INTEGER",      4, 0},
    {"INFORME", "CHARACTER",  255, 0},
    {"NOMBRE",  "CHARACTER",   60, 0},
    {"FORM",    "CHARACTER",  100, 0},
    {"PRINTER", "CHARACTER",  255, 0},
    {"COPIAS",  "INTEGER",      4, 0},
};
const TagSpec gInfcontrol_DBF_Tags[] = {
    {"TIPO",   "TIPO"},
    {"NUMEMP", "NUMEMP+STR(TIPO)"},
};

// 36  ListSaldos.dbf  (no memo file)
// Work table of account balances filled before printing statements.
const FieldSpec gListSaldos_dbf_Fields[] = {
    {"NUMEMP",    "CHARACTER",    3, 0},
    {"TIPCUEN",   "CHARACTER",    1, 0},
    {"CODI",      "CHARACTER",    5, 0},
    {"SALDO",     "NUMERIC",     15, 2},
    {"SALDOANT",  "NUMERIC",     15, 2},
    {"SALDOCONT", "NUMERIC",     15, 4},
    {"SANTCONT",  "NUMERIC",     15, 4},
    {"DATA",      "DATE",         8, 0},
};
const TagSpec gListSaldos_dbf_Tags[] = {
    {"TIPCUEN", "TIPCUEN+CODI"},
    {"NUMEMP",  "NUMEMP+TIPCUEN+CODI"},
};

// 37  MATDESCOMP.dbf  (no memo file)
// Decomposition of a material into components.
const FieldSpec gMATDESCOMP_dbf_Fields[] = {
    {"CODIMAT", "CHARACTER",   15, 0},
    {"POS",     "INTEGER",      4, 0},
    {"TIPO",    "CHARACTER",    1, 0},
    {"CODI",    "CHARACTER",   15, 0},
    {"DESC",    "CHARACTER",   45, 0},
    {"CANT",    "NUMERIC",     10, 3},
    {"PCOST",   "NUMERIC",     12, 3},
    {"PVP",     "NUMERIC",     12, 3},
    {"DATA",    "DATE",         8, 0},
};
const TagSpec gMATDESCOMP_dbf_Tags[] = {
    {"CODIMAT", "CODIMAT+STR(POS)"},
};

// 38  Materiales.dbf  (memo block 64)
// Material cards: code, description, family and sub-family, stock, VAT, supplier, prices, stock
// control flag, unit, location, kind, notes, second code, EAN, manufacturer.
const FieldSpec gMateriales_dbf_Fields[] = {
    {"CODI",       "CHARACTER",   15, 0},
    {"DESCRIPCIO", "CHARACTER",   60, 0},
    {"FAMILIA",    "CHARACTER",    3, 0},
    {"SUBFAM",     "CHARACTER",    3, 0},
    {"STOCK",      "NUMERIC",     13, 2},
    {"IVA",        "NUMERIC",      8, 2},
    {"CODPROV",    "CHARACTER",    5, 0},
    {"PCOSTE",     "NUMERIC",     16, 4},
    {"PVP1",       "NUMERIC",     16, 4},
    {"PVP2",       "NUMERIC",     16, 4},
    {"CONTEXIST",  "LOGICAL",      1, 0},
    {"UNIDAD",     "CHARACTER",    3, 0},
    {"UBICACION",  "CHARACTER",    4, 0},
    {"FECHAMOD",   "DATE",         8, 0},
    {"UDXPALET",   "NUMERIC",     10, 0},
    {"UDXMT",      "NUMERIC",     10, 2},
    {"TIPO",       "CHARACTER",    1, 0},
    {"PCOMPRA",    "NUMERIC",     16, 4},
    {"NOTAS",      "MEMO",        10, 0},
    {"CODI2",      "CHARACTER",   25, 0},
    {"EAN",        "CHARACTER",   25, 0},
    {"FECHASTOCK", "DATE",         8, 0},
    {"FABRICANTE", "CHARACTER",   45, 0},
    {"CODFAB",     "CHARACTER",    5, 0},
};
const TagSpec gMateriales_dbf_Tags[] = {
    {"CODI",       "CODI"},
    {"DESCRIPCIO", "DESCRIPCIO"},
    {"PROV+DESC",  "CODPROV+DESCRIPCIO"},
    {"CODPROV",    "CODPROV+CODI"},
    {"PROV+FAM",   "CODPROV+FAMILIA"},
    {"FAMILIA",    "FAMILIA+CODI"},
    {"UBICACION",  "UBICACION+CODI"},
    {"FAM.ALFAB.", "FAMILIA+DESCRIPCIO"},
    {"CODMATPROV", "CODI2"},
    {"COD.EAN",    "EAN"},
    {"SUBFAM",     "SUBFAM"},
    {"FECHASTOCK", "FECHASTOCK"},
};

// 39  MEDIC.DBF  (no memo file)
// General copy of the works table. Measurement lines of budget items.
const FieldSpec gMEDIC_DBF_Fields[] = {
    {"NPRE",    "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    4, 0},
    {"CAP",     "CHARACTER",    2, 0},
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

// 40  MEDICERT.DBF  (no memo file)
// General copy of the works table. Certified measurement lines.
const FieldSpec gMEDICERT_DBF_Fields[] = {
    {"NOBRA",   "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    5, 0},
    {"CAP",     "CHARACTER",    2, 0},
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

// 41  MONEDAS.dbf  (no memo file)
// Currencies: code, name, rate, ISO name and symbol; an empty table is seeded with the euro when
// opened.
const FieldSpec gMONEDAS_dbf_Fields[] = {
    {"CODDIV",  "CHARACTER",    3, 0},
    {"NOMBRE",  "CHARACTER",   50, 0},
    {"VALOR",   "NUMERIC",     15, 4},
    {"ISONAME", "CHARACTER",    3, 0},
    {"SIGLA",   "CHARACTER",    2, 0},
};
const TagSpec gMONEDAS_dbf_Tags[] = {
    {"CODDIV", "CODDIV"},
    {"NOMBRE", "NOMBRE"},
};

// 42  NOTACERT.DBF  (memo block 64)
// General copy of the works table. Notes of certification chapters and items.
const FieldSpec gNOTACERT_DBF_Fields[] = {
    {"NOBRA",  "CHARACTER",    8, 0},
    {"NUMPRE", "CHARACTER",    4, 0},
    {"CAP",    "CHARACTER",    2, 0},
    {"SUBCAP", "CHARACTER",    6, 0},
    {"NOTA",   "MEMO",        10, 0},
};

// 43  NotaPre.dbf  (memo block 64)
// General copy of the works table. Notes of budgets and chapters.
const FieldSpec gNotaPre_dbf_Fields[] = {
    {"NOBRA",  "CHARACTER",    8, 0},
    {"NUMPRE", "CHARACTER",    4, 0},
    {"CAP",    "CHARACTER",    2, 0},
    {"SUBCAP", "CHARACTER",    6, 0},
    {"NOTA",   "MEMO",        10, 0},
};
const TagSpec gNotaPre_dbf_Tags[] = {
    {"NOBRA", "NOBRA+NUMPRE+CAP+SUBCAP"},
};

// 44  Obras.DBF  (no memo file)
// Works register: one row per works with its code, date, name, folder, active flag, type, state,
// discounts, client and company.
const FieldSpec gObras_DBF_Fields[] = {
    {"NUMP",      "CHARACTER",    8, 0},
    {"DATAP",     "DATE",         8, 0},
    {"DENOM",     "CHARACTER",   42, 0},
    {"UBICACION", "CHARACTER",  255, 0},
    {"ACTIVA",    "LOGICAL",      1, 0},
    {"TIPO",      "CHARACTER",    1, 0},
    {"ESTADO",    "CHARACTER",    1, 0},
    {"DTOMOBRA",  "NUMERIC",     12, 2},
    {"DTOMAT",    "NUMERIC",     12, 2},
    {"DTOIND",    "NUMERIC",     12, 2},
    {"CODCLI",    "CHARACTER",    5, 0},
    {"NUMEMP",    "CHARACTER",    3, 0},
};
const TagSpec gObras_DBF_Tags[] = {
    {"DENOM",  "DENOM"},
    {"NUMP",   "SUBSTR(NUMP,5,4)+SUBSTR(NUMP,1,4)"},
    {"CODCLI", "CODCLI+NUMP"},
};

// 45  OFERTAS.dbf  (no memo file)
// Material offers per works and supplier.
const FieldSpec gOFERTAS_dbf_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"CODPROV",  "CHARACTER",    5, 0},
    {"CODMAT",   "CHARACTER",   15, 0},
    {"CANT",     "NUMERIC",     15, 4},
    {"CANTPED",  "NUMERIC",     15, 4},
    {"DATAPED",  "DATE",         8, 0},
    {"DATAINI",  "DATE",         8, 0},
    {"PCOST",    "NUMERIC",     15, 4},
    {"PVP",      "NUMERIC",     15, 4},
    {"NUMPED",   "CHARACTER",   15, 0},
    {"GRUPO",    "CHARACTER",   15, 0},
    {"SELECTED", "LOGICAL",      1, 0},
    {"DATA",     "DATE",         8, 0},
};
const TagSpec gOFERTAS_dbf_Tags[] = {
    {"CODPROV",  "CODPROV+CODMAT"},
    {"CODMAT",   "CODMAT+CODPROV+DTOS(DATAINI)"},
    {"GRUPO",    "NOBRA+GRUPO"},
    {"MATERIAL", "NOBRA+CODMAT+CODPROV"},
    {"NOBRA",    "NOBRA+CODPROV"},
    {"PROVORD",  "NOBRA+CODPROV+CODMAT"},
};

// 46  PAISES.DBF  (no memo file)
// Countries with their codes, looked up for the IBAN country of bank accounts.
const FieldSpec gPAISES_DBF_Fields[] = {
    {"CODIGO",  "CHARACTER",    4, 0},
    {"CODALF2", "CHARACTER",    4, 0},
    {"CODALF3", "CHARACTER",    3, 0},
    {"PAIS",    "CHARACTER",   30, 0},
};
const TagSpec gPAISES_DBF_Tags[] = {
    {"CODIGO", "CODIGO"},
    {"PAIS",   "PAIS"},
};

// 47  ParteDestajos.dbf  (no memo file)
// Piecework lines of work reports; no window or data module of the system opens it.
const FieldSpec gParteDestajos_dbf_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPARTE", "INTEGER",      4, 0},
    {"DATA",     "DATE",         8, 0},
    {"CODI",     "CHARACTER",    5, 0},
    {"CODMAT",   "CHARACTER",   15, 0},
    {"FECINI",   "DATE",         8, 0},
    {"FECFIN",   "DATE",         8, 0},
    {"CANTEJE",  "NUMERIC",     15, 3},
    {"PCOST",    "NUMERIC",     16, 4},
    {"PVP",      "NUMERIC",     16, 4},
};
const TagSpec gParteDestajos_dbf_Tags[] = {
    {"NOBRA",      "NOBRA+DTOS(DATA)"},
    {"PORPERSONA", "CODI+DTOS(DATA)+NOBRA"},
    {"CODMAT",     "CODMAT"},
};

// 48  ParteIndustrial.dbf  (memo block 64)
// Subcontract lines of work reports.
const FieldSpec gParteIndustrial_dbf_Fields[] = {
    {"NOBRA",      "CHARACTER",    8, 0},
    {"NUMPARTE",   "INTEGER",      4, 0},
    {"DATA",       "DATE",         8, 0},
    {"CODPROV",    "CHARACTER",    5, 0},
    {"DESCIND",    "CHARACTER",   60, 0},
    {"CANT",       "NUMERIC",     12, 3},
    {"PCOST",      "NUMERIC",     16, 4},
    {"PFACT",      "NUMERIC",     16, 4},
    {"NUMFRA",     "CHARACTER",   25, 0},
    {"NUMPRE",     "CHARACTER",    4, 0},
    {"CAPCOST",    "CHARACTER",    2, 0},
    {"PARTCOST",   "CHARACTER",    3, 0},
    {"COMP",       "LOGICAL",      1, 0},
    {"NUMAP",      "NUMERIC",      6, 0},
    {"DTO",        "NUMERIC",     12, 2},
    {"TEXTLIN",    "MEMO",        10, 0},
    {"TIPO",       "CHARACTER",    1, 0},
    {"DTOVTA",     "NUMERIC",     12, 0},
    {"MASTERCOST", "CHARACTER",   15, 0},
};
const TagSpec gParteIndustrial_dbf_Tags[] = {
    {"NOBRA",     "NOBRA+DTOS(DATA)+CODPROV"},
    {"PROVEEDOR", "CODPROV+DTOS(DATA)"},
    {"FRAPROV",   "CODPROV+NUMFRA"},
    {"COST",      "NUMPRE+CAPCOST+PARTCOST"},
    {"NUMPRE",    "NOBRA+NUMPRE+TIPO+DTOS(DATA)+CODPROV"},
    {"NUMPARTE",  "NUMPARTE"},
    {"PROBRAFEC", "CODPROV+NOBRA+NUMPRE+DTOS(DATA)"},
};

// 49  ParteMaterial.dbf  (memo block 64)
// Material, auxiliary-means and supply lines of work reports.
const FieldSpec gParteMaterial_dbf_Fields[] = {
    {"NOBRA",      "CHARACTER",    8, 0},
    {"NUMPARTE",   "INTEGER",      4, 0},
    {"DATA",       "DATE",         8, 0},
    {"CODMAT",     "CHARACTER",   15, 0},
    {"DESC",       "CHARACTER",  240, 0},
    {"CANT",       "NUMERIC",     14, 3},
    {"PREUCOST",   "NUMERIC",     16, 4},
    {"PREUFACT",   "NUMERIC",     16, 4},
    {"NUMPRE",     "CHARACTER",    4, 0},
    {"CAPCOST",    "CHARACTER",    2, 0},
    {"PARTCOST",   "CHARACTER",    6, 0},
    {"TIPO",       "CHARACTER",    1, 0},
    {"NUMDOC",     "INTEGER",      4, 0},
    {"CODIPRO",    "CHARACTER",    5, 0},
    {"NUMDOCPRO",  "CHARACTER",   25, 0},
    {"CODIMATPRO", "CHARACTER",   25, 0},
    {"COMP",       "LOGICAL",      1, 0},
    {"COMPFRA",    "LOGICAL",      1, 0},
    {"NUMFRAPRO",  "CHARACTER",   20, 0},
    {"NUMAP",      "NUMERIC",      6, 0},
    {"DTO",        "NUMERIC",      7, 2},
    {"FECFRAPRO",  "DATE",         8, 0},
    {"DTOVTA",     "NUMERIC",     12, 2},
    {"TEXTLIN",    "MEMO",        10, 0},
    {"NUMRECMOV",  "NUMERIC",     10, 0},
    {"TIPPART",    "CHARACTER",    1, 0},
    {"MASTERCOST", "CHARACTER",   15, 0},
    {"UD",         "CHARACTER",    3, 0},
};
const TagSpec gParteMaterial_dbf_Tags[] = {
    {"NUMPARTE", "NUMPARTE"},
    {"MATERIAL", "CODMAT+DTOS(DATA)"},
    {"MATOBRA",  "NOBRA+CODMAT+DTOS(DATA)"},
    {"COSTES",   "NOBRA+NUMPRE+CAPCOST+DTOS(DATA)"},
    {"SUMMAT",   "CODIPRO+CODMAT+DTOS(DATA)"},
    {"SUMOBRA",  "CODIPRO+NOBRA+DTOS(DATA)"},
    {"APUNTE",   "NUMAP"},
    {"OBRAPRO",  "NOBRA+CODIPRO+DTOS(DATA)+CODMAT"},
    {"NUMPRE",   "NOBRA+NUMPRE+TIPPART+DTOS(DATA)"},
    {"NOBRA",    "NOBRA+DTOS(DATA)"},
    {"NUMDOC",   "STR(NUMDOC)+STR(NUMRECMOV)"},
    {"PROVDATA", "CODIPRO+DTOS(DATA)"},
    {"DATA",     "DATA"},
    {"COSTPART", "NOBRA+NUMPRE+CAPCOST+PARTCOST+MASTERCOST+DTOS(DATA)"},
};

// 50  PartePersonal.dbf  (no memo file)
// Labour lines of work reports.
const FieldSpec gPartePersonal_dbf_Fields[] = {
    {"NOBRA",      "CHARACTER",    8, 0},
    {"NUMPART",    "INTEGER",      4, 0},
    {"DATA",       "DATE",         8, 0},
    {"CODI",       "CHARACTER",    5, 0},
    {"NOMBRE",     "CHARACTER",   40, 0},
    {"CANTHN",     "NUMERIC",      6, 2},
    {"CANTHE",     "NUMERIC",      6, 2},
    {"CANTFACT",   "NUMERIC",      6, 2},
    {"PREUCOSTHN", "NUMERIC",      8, 4},
    {"PREUCOSTHE", "NUMERIC",      8, 4},
    {"PREUFACT",   "NUMERIC",      8, 4},
    {"NUMPRE",     "CHARACTER",    4, 0},
    {"CAPCOST",    "CHARACTER",    2, 0},
    {"PARTCOST",   "CHARACTER",    6, 0},
    {"NOTALIN",    "CHARACTER",   80, 0},
    {"CODCATE",    "CHARACTER",    3, 0},
    {"DIETA",      "NUMERIC",     10, 2},
    {"PROSUBC",    "CHARACTER",    5, 0},
    {"DTO",        "NUMERIC",     12, 2},
    {"TIPO",       "CHARACTER",    1, 0},
    {"MASTERCOST", "CHARACTER",   15, 0},
};
const TagSpec gPartePersonal_dbf_Tags[] = {
    {"NUMPART",    "NUMPART"},
    {"PERSONAL",   "CODI+DTOS(DATA)"},
    {"PEROBRA",    "NOBRA+CODI+DTOS(DATA)"},
    {"COSTES",     "NOBRA+NUMPRE+CAPCOST+DTOS(DATA)"},
    {"NOBRA",      "NOBRA+DTOS(DATA)+PROSUBC"},
    {"PROSUBC",    "PROSUBC"},
    {"NUMPRE",     "NOBRA+NUMPRE+TIPO+DTOS(DATA)"},
    {"COSTESDATA", "NOBRA+NUMPRE+DTOS(DATA)+CAPCOST"},
    {"COSTESPART", "NOBRA+NUMPRE+CAPCOST+PARTCOST+MASTERCOST+DTOS(DATA)"},
};

// 51  Partes.dbf  (memo block 64)
// Work-report headers: works, running number, budget, report type, date, work description, invoiced
// flag and invoice.
const FieldSpec gPartes_dbf_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPART",  "INTEGER",      4, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"TIPO",     "CHARACTER",    1, 0},
    {"DATA",     "DATE",         8, 0},
    {"DESCTREB", "MEMO",        10, 0},
    {"FACT",     "LOGICAL",      1, 0},
    {"NUMEMP",   "CHARACTER",    3, 0},
    {"SERIE",    "CHARACTER",    4, 0},
    {"DATAFACT", "DATE",         8, 0},
    {"NUMFACT",  "CHARACTER",    6, 0},
    {"NOTES",    "CHARACTER",   80, 0},
};
const TagSpec gPartes_dbf_Tags[] = {
    {"NOBRA",     "NOBRA+DTOS(DATA)"},
    {"NUMPART",   "NUMPART"},
    {"DATA",      "DATA"},
    {"FACTURA",   "NUMEMP+SERIE+NUMFACT+DTOS(DATA)"},
    {"NUMPRE",    "NOBRA+NUMPRE+TIPO+DTOS(DATA)"},
    {"OBRAFECHA", "NOBRA+NUMPRE+DTOS(DATA)"},
};

// 52  Personal.dbf  (memo block 64)
// Workers.
const FieldSpec gPersonal_dbf_Fields[] = {
    {"CODI",       "CHARACTER",    5, 0},
    {"NOM",        "CHARACTER",   30, 0},
    {"LLIN1",      "CHARACTER",   30, 0},
    {"LLIN2",      "CHARACTER",   30, 0},
    {"DIRECCIO",   "CHARACTER",   50, 0},
    {"CP",         "CHARACTER",   10, 0},
    {"POBLACIO",   "CHARACTER",   50, 0},
    {"CIF1",       "CHARACTER",   20, 0},
    {"TEL1",       "CHARACTER",   20, 0},
    {"TEL2",       "CHARACTER",   20, 0},
    {"MOVIL1",     "CHARACTER",   20, 0},
    {"MOVIL2",     "CHARACTER",   20, 0},
    {"EMAIL",      "CHARACTER",   50, 0},
    {"URL",        "CHARACTER",   50, 0},
    {"CATEPRO",    "CHARACTER",    3, 0},
    {"PCOSTH",     "NUMERIC",     10, 4},
    {"PCOSTHEXT",  "NUMERIC",     10, 4},
    {"PFACTHN",    "NUMERIC",     10, 4},
    {"PFACTHEXT",  "NUMERIC",     10, 4},
    {"PCOSTHFEST", "NUMERIC",     10, 4},
    {"PFACTHFEST", "NUMERIC",     10, 4},
    {"NOTAS",      "MEMO",        10, 0},
    {"ENACTIVO",   "LOGICAL",      1, 0},
    {"TIPO",       "INTEGER",      4, 0},
    {"TIPOPAGO",   "CHARACTER",    1, 0},
    {"FIJO",       "NUMERIC",     10, 4},
    {"DESTAJO",    "LOGICAL",      1, 0},
    {"DIETA",      "NUMERIC",     10, 4},
    {"SOLOHORAS",  "LOGICAL",      1, 0},
    {"CODIPRO",    "CHARACTER",    5, 0},
    {"DATANAC",    "DATE",         8, 0},
    {"DATAALTA",   "DATE",         8, 0},
    {"TIPCONT",    "CHARACTER",    3, 0},
    {"FOTO",       "IMAGE",       10, 0},
    {"FIRMA",      "IMAGE",       10, 0},
    {"DNI",        "IMAGE",       10, 0},
    {"NUMSS",      "CHARACTER",   12, 0},
    {"TPC",        "LOGICAL",      1, 0},
    {"PAIS",       "CHARACTER",    3, 0},
};
const TagSpec gPersonal_dbf_Tags[] = {
    {"CODI",      "CODI"},
    {"NOM",       "LLIN1+LLIN2+NOM"},
    {"CATEGORIA", "CATEPRO"},
    {"CODIPRO",   "CODIPRO"},
    {"NOMBRE",    "NOM"},
};

// 53  PrecClient.dbf  (no memo file)
// Dated sale prices and discounts of a client per labour category or material group.
const FieldSpec gPrecClient_dbf_Fields[] = {
    {"CODICLI",  "CHARACTER",    5, 0},
    {"CODGRP",   "CHARACTER",    3, 0},
    {"TIPO",     "CHARACTER",    1, 0},
    {"DTO",      "NUMERIC",      8, 2},
    {"PRECIO",   "NUMERIC",     10, 4},
    {"FECAPLIC", "DATE",         8, 0},
    {"FECVTO",   "DATE",         8, 0},
};
const TagSpec gPrecClient_dbf_Tags[] = {
    {"CODICLI", "CODICLI+CODGRP+DTOS(FECAPLIC)"},
};

// 54  PRECPROV.dbf  (no memo file)
// Supplier price list per material.
const FieldSpec gPRECPROV_dbf_Fields[] = {
    {"CODIPRO", "CHARACTER",    5, 0},
    {"CODMAT",  "CHARACTER",   15, 0},
    {"REFPRO",  "CHARACTER",   25, 0},
    {"PCOST",   "NUMERIC",     14, 4},
    {"DTO",     "NUMERIC",      8, 2},
    {"PVP",     "NUMERIC",     14, 4},
    {"DATA",    "DATE",         8, 0},
};
const TagSpec gPRECPROV_dbf_Tags[] = {
    {"CODMAT",  "CODMAT"},
    {"REFPRO",  "REFPRO"},
    {"CODIPRO", "CODIPRO+CODMAT"},
};

// 55  PRLEPIS.dbf  (no memo file)
// Protective equipment records per worker with dates and a file path; no window or data module of
// the system opens it.
const FieldSpec gPRLEPIS_dbf_Fields[] = {
    {"CODI",     "CHARACTER",    5, 0},
    {"EPI",      "CHARACTER",   35, 0},
    {"DATA",     "DATE",         8, 0},
    {"DATACAD",  "DATE",         8, 0},
    {"FITRECEP", "CHARACTER",  255, 0},
};
const TagSpec gPRLEPIS_dbf_Tags[] = {
    {"CODI", "CODI+DTOS(DATA)"},
};

// 56  PRLFORMACIO.dbf  (memo block 512)
// Training courses per worker with a certificate picture; no window or data module of the system
// opens it.
const FieldSpec gPRLFORMACIO_dbf_Fields[] = {
    {"CODI",       "CHARACTER",    5, 0},
    {"TIPOCURS",   "CHARACTER",   35, 0},
    {"DURACIO",    "NUMERIC",      4, 0},
    {"HOMOLOG",    "LOGICAL",      1, 0},
    {"DATA",       "DATE",         8, 0},
    {"DATACAD",    "DATE",         8, 0},
    {"CERTIFICAT", "IMAGE",       10, 0},
    {"SPA",        "CHARACTER",    5, 0},
};
const TagSpec gPRLFORMACIO_dbf_Tags[] = {
    {"CODI", "CODI+DTOS(DATA)"},
};

// 57  PRLPROCLI.dbf  (no memo file)
// Safety documentation per worker, works and budget, each a flag with a file path; no window or
// data module of the system opens it.
const FieldSpec gPRLPROCLI_dbf_Fields[] = {
    {"CODI",       "CHARACTER",    5, 0},
    {"TIPO",       "CHARACTER",    1, 0},
    {"NOBRA",      "CHARACTER",   10, 0},
    {"NUMPRE",     "CHARACTER",    4, 0},
    {"CONT",       "LOGICAL",      1, 0},
    {"UBCONT",     "CHARACTER",  180, 0},
    {"RELTRAB",    "LOGICAL",      1, 0},
    {"UBRELTRAB",  "CHARACTER",  180, 0},
    {"FORMTRAB",   "LOGICAL",      1, 0},
    {"UBFORMTRAB", "CHARACTER",  180, 0},
    {"DESCTREB",   "LOGICAL",      1, 0},
    {"UBDESCTREB", "CHARACTER",  180, 0},
    {"EVRL",       "LOGICAL",      1, 0},
    {"UBEVRL",     "CHARACTER",  180, 0},
    {"MPREV",      "LOGICAL",      1, 0},
    {"UBMEDPREV",  "CHARACTER",  180, 0},
    {"COORD",      "LOGICAL",      1, 0},
    {"UBCOORD",    "CHARACTER",  180, 0},
};
const TagSpec gPRLPROCLI_dbf_Tags[] = {
    {"CODI",  "CODI+TIPO+NOBRA+NUMPRE"},
    {"NOBRA", "NOBRA+NUMPRE"},
};

// 58  PRLSALUD.dbf  (memo block 512)
// Medical checks per worker with a certificate picture; no window or data module of the system
// opens it.
const FieldSpec gPRLSALUD_dbf_Fields[] = {
    {"CODI",       "CHARACTER",    5, 0},
    {"DESC",       "CHARACTER",   35, 0},
    {"DATA",       "DATE",         8, 0},
    {"DATACAD",    "DATE",         8, 0},
    {"CERTIFICAT", "IMAGE",       10, 0},
};
const TagSpec gPRLSALUD_dbf_Tags[] = {
    {"CODI", "CODI+DTOS(DATA)"},
};

// 59  PROCVES.dbf  (memo block 64)
// The fields of the budget tree table with CAP of 2 and SUBCAP of 3 characters and without UD; no
// tags; no window or data module of the system opens it.
const FieldSpec gPROCVES_dbf_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"DENOMPRE", "CHARACTER",  240, 0},
    {"CAP",      "CHARACTER",    2, 0},
    {"SUBCAP",   "CHARACTER",    3, 0},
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
};

// 60  Profesiones.dbf  (no memo file)
// Professional categories with their cost and sale prices.
const FieldSpec gProfesiones_dbf_Fields[] = {
    {"CODI",       "CHARACTER",    3, 0},
    {"DESCRIPCIO", "CHARACTER",   50, 0},
    {"DESCCURTA",  "CHARACTER",   15, 0},
    {"PCOST",      "NUMERIC",     10, 2},
    {"PFACT",      "NUMERIC",     10, 2},
    {"PHEXT",      "NUMERIC",     10, 2},
    {"PCOSTFEST",  "NUMERIC",     10, 2},
    {"PFACTFEST",  "NUMERIC",     10, 2},
    {"GRUPO",      "CHARACTER",   25, 0},
};
const TagSpec gProfesiones_dbf_Tags[] = {
    {"CODI",       "CODI"},
    {"DESCRIPCIO", "DESCRIPCIO"},
};

// 61  Proveedor.DBF  (memo block 64)
// Suppliers: code, category, names, address, contact data, payment method, ledger account, bank
// account, and the registration and certificate documents with their dates.
const FieldSpec gProveedor_DBF_Fields[] = {
    {"CODI",      "CHARACTER",    5, 0},
    {"CATEG",     "CHARACTER",    3, 0},
    {"NOM",       "CHARACTER",   80, 0},
    {"NOMCOM",    "CHARACTER",   80, 0},
    {"DIRECCIO",  "CHARACTER",   50, 0},
    {"CP",        "CHARACTER",    5, 0},
    {"POBLACIO",  "CHARACTER",   50, 0},
    {"PROVINCIA", "CHARACTER",   50, 0},
    {"CONTACTO",  "CHARACTER",   60, 0},
    {"CIF",       "CHARACTER",   20, 0},
    {"TEL1",      "CHARACTER",   20, 0},
    {"TEL2",      "CHARACTER",   20, 0},
    {"FAX",       "CHARACTER",   20, 0},
    {"MOVIL1",    "CHARACTER",   20, 0},
    {"MOVIL2",    "CHARACTER",   20, 0},
    {"EMAIL",     "CHARACTER",   50, 0},
    {"URL",       "CHARACTER",   50, 0},
    {"ETIQUETA",  "MEMO",        10, 0},
    {"FPAGO",     "CHARACTER",    3, 0},
    {"CTACBLE",   "CHARACTER",   12, 0},
    {"OBSERVAC",  "MEMO",        10, 0},
    {"IBANPAIS",  "CHARACTER",    2, 0},
    {"IBANDC",    "CHARACTER",    2, 0},
    {"ENTIDAD",   "CHARACTER",    4, 0},
    {"SUCURSAL",  "CHARACTER",    4, 0},
    {"DC",        "CHARACTER",    2, 0},
    {"NUMCC",     "CHARACTER",   10, 0},
    {"NUMREA",    "CHARACTER",   20, 0},
    {"NUMSS",     "CHARACTER",   12, 0},
    {"REA",       "LOGICAL",      1, 0},
    {"CERTREA",   "IMAGE",       10, 0},
    {"DATAREA",   "DATE",         8, 0},
    {"CADREA",    "DATE",         8, 0},
    {"AEAT",      "LOGICAL",      1, 0},
    {"CERTAEAT",  "IMAGE",       10, 0},
    {"DATAAEAT",  "DATE",         8, 0},
    {"CADAEAT",   "DATE",         8, 0},
    {"SS",        "LOGICAL",      1, 0},
    {"CERTSS",    "IMAGE",       10, 0},
    {"DATASS",    "DATE",         8, 0},
    {"CADSS",     "DATE",         8, 0},
    {"SPA",       "LOGICAL",      1, 0},
    {"CERTSPA",   "IMAGE",       10, 0},
    {"DATASPA",   "DATE",         8, 0},
    {"CADSPA",    "DATE",         8, 0},
    {"NOMSPA",    "CHARACTER",   55, 0},
    {"UBREA",     "CHARACTER",  120, 0},
    {"UBSS",      "CHARACTER",  120, 0},
    {"UBAEAT",    "CHARACTER",  120, 0},
    {"UBCERTSPA", "CHARACTER",  120, 0},
};
const TagSpec gProveedor_DBF_Tags[] = {
    {"CODI",      "CODI"},
    {"NOM",       "NOM"},
    {"CONTACTO",  "CONTACTO"},
    {"TEL1",      "TEL1"},
    {"CATEGORIA", "CATEG+NOM"},
    {"CIF",       "CIF"},
};

// 62  RESCERT.dbf  (no memo file)
// General copy of the works table. Quantity certified per item and certification (each row holds
// one certification's quantity, not the running total).
const FieldSpec gRESCERT_dbf_Fields[] = {
    {"NOBRA",   "CHARACTER",    8, 0},
    {"NUMPRE",  "CHARACTER",    4, 0},
    {"MASTER",  "CHARACTER",   15, 0},
    {"CAP",     "CHARACTER",    2, 0},
    {"SUBCAP",  "CHARACTER",    3, 0},
    {"NIVEL",   "INTEGER",      4, 0},
    {"ORDEN",   "NUMERIC",     10, 3},
    {"NUMCERT", "INTEGER",      4, 0},
    {"DESC",    "CHARACTER",   20, 0},
    {"CANT",    "NUMERIC",     12, 3},
    {"PORC",    "LOGICAL",      1, 0},
};

// 63  ResumCategoria.dbf  (no memo file)
// Scratch summary of labour by category, emptied and refilled before printing.
const FieldSpec gResumCategoria_dbf_Fields[] = {
    {"CODCAT",   "CHARACTER",    3, 0},
    {"CANT",     "NUMERIC",     14, 3},
    {"CANTCOST", "NUMERIC",     14, 3},
    {"PCOST",    "NUMERIC",     14, 4},
    {"PFACT",    "NUMERIC",     14, 4},
    {"NOTA",     "CHARACTER",   80, 0},
    {"DATA",     "DATE",         8, 0},
    {"NOBRA",    "CHARACTER",    8, 0},
    {"GRUPO",    "CHARACTER",   25, 0},
};
const TagSpec gResumCategoria_dbf_Tags[] = {
    {"CODCAT", "CODCAT"},
    {"OBRA",   "NOBRA+DTOS(DATA)+CODCAT"},
    {"GRUPO",  "GRUPO"},
};

// 64  Resumen.dbf  (memo block 64)
// Scratch summary of report lines by kind, emptied and refilled before printing.
const FieldSpec gResumen_dbf_Fields[] = {
    {"CODI",   "CHARACTER",   15, 0},
    {"DESC",   "CHARACTER",   80, 0},
    {"CANT",   "NUMERIC",     14, 3},
    {"PVENTA", "NUMERIC",     14, 4},
    {"PCOSTE", "NUMERIC",     14, 4},
    {"FECHA",  "DATE",         8, 0},
    {"TIPO",   "CHARACTER",    1, 0},
    {"NOBRA",  "CHARACTER",    8, 0},
    {"CAP",    "CHARACTER",    2, 0},
    {"SUBCAP", "CHARACTER",    3, 0},
    {"TEXT",   "MEMO",        10, 0},
};
const TagSpec gResumen_dbf_Tags[] = {
    {"TIPO",  "TIPO+CODI"},
    {"NOBRA", "NOBRA+CAP+SUBCAP"},
    {"DESC",  "TIPO+DESC"},
};

// 65  SaldoInicial.dbf  (no memo file)
// Opening balances per company, account and year.
const FieldSpec gSaldoInicial_dbf_Fields[] = {
    {"NUMEMP",  "CHARACTER",    3, 0},
    {"CODI",    "CHARACTER",    5, 0},
    {"TIPO",    "CHARACTER",    1, 0},
    {"ANYO",    "CHARACTER",    4, 0},
    {"SANTDEB", "NUMERIC",     12, 4},
    {"SANTHAB", "NUMERIC",     12, 4},
    {"TOTRET",  "NUMERIC",     12, 4},
    {"NOTA",    "CHARACTER",   80, 0},
};
const TagSpec gSaldoInicial_dbf_Tags[] = {
    {"CODI",   "TIPO+CODI+ANYO"},
    {"NUMEMP", "NUMEMP+TIPO+CODI+ANYO"},
};

// 66  Saldos.dbf  (memo block 64)
// Account entries: account kind, contact code, entry number, dates, concept, amounts, taxes and
// retentions, payment, works and cost chapter, invoice.
const FieldSpec gSaldos_dbf_Fields[] = {
    {"TIPCUEN",    "CHARACTER",    1, 0},
    {"CODI",       "CHARACTER",    5, 0},
    {"NUMAP",      "NUMERIC",     10, 0},
    {"DATAFAC",    "DATE",         8, 0},
    {"CONCEPTO",   "CHARACTER",  120, 0},
    {"DEBSAL",     "NUMERIC",     16, 4},
    {"HABSAL",     "NUMERIC",     16, 4},
    {"IMPORTE",    "NUMERIC",     16, 4},
    {"IVA",        "NUMERIC",     16, 4},
    {"RETIRPF",    "NUMERIC",     16, 4},
    {"RETGAR",     "NUMERIC",     16, 4},
    {"FPAGO",      "DATE",         8, 0},
    {"PAGAT",      "LOGICAL",      1, 0},
    {"OBRA",       "CHARACTER",   11, 0},
    {"NUMPRE",     "CHARACTER",    4, 0},
    {"CAP",        "CHARACTER",    2, 0},
    {"SUBCAP",     "CHARACTER",    3, 0},
    {"IMPORTEIVA", "NUMERIC",     16, 4},
    {"IMPORTIRPF", "NUMERIC",     16, 4},
    {"IMPORTRET",  "NUMERIC",     16, 4},
    {"NOTAS",      "MEMO",        10, 0},
    {"NUMFACT",    "CHARACTER",    6, 0},
    {"SERIE",      "CHARACTER",    4, 0},
    {"NUMEMP",     "CHARACTER",    3, 0},
    {"SUPLIDOS",   "NUMERIC",     16, 4},
};
const TagSpec gSaldos_dbf_Tags[] = {
    {"TIPCUEN",    "TIPCUEN+CODI+DTOS(DATAFAC)"},
    {"FPAGO",      "FPAGO"},
    {"NUMAP",      "NUMAP"},
    {"OBRA",       "OBRA+NUMPRE+CAP+SUBCAP+DTOS(DATAFAC)"},
    {"EMPCLI",     "NUMEMP+TIPCUEN+CODI+DTOS(DATAFAC)"},
    {"FACTURACLI", "NUMEMP+SERIE+NUMFACT"},
};

// 67  segur.DBF  (no memo file)
// General copy of the works table. Safety-and-health plan of the works.
const FieldSpec gsegur_DBF_Fields[] = {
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

// 68  SSPERSONAL.dbf  (memo block 64)
// Safety training (TIPO "F") and medical checks (TIPO "M") per worker, with a certificate file.
const FieldSpec gSSPERSONAL_dbf_Fields[] = {
    {"CODI",    "CHARACTER",    5, 0},
    {"TIPO",    "CHARACTER",    1, 0},
    {"ENTFORM", "CHARACTER",   55, 0},
    {"DESCSS",  "CHARACTER",   55, 0},
    {"FINISS",  "DATE",         8, 0},
    {"FFINSS",  "DATE",         8, 0},
    {"FCADSS",  "DATE",         8, 0},
    {"FICHERO", "BINARY",      10, 0},
};
const TagSpec gSSPERSONAL_dbf_Tags[] = {
    {"CODI", "CODI+TIPO"},
};

// 69  SUBCONT.DBF  (memo block 64)
// General copy of the works table. Subcontracts of the works.

// 70  SubFamilias.dbf  (no memo file)
// Material sub-families.
const FieldSpec gSubFamilias_dbf_Fields[] = {
    {"CODI", "CHARACTER",    3, 0},
    {"DESC", "CHARACTER",   40, 0},
};
const TagSpec gSubFamilias_dbf_Tags[] = {
    {"CODI", "CODI"},
    {"DESC", "DESC"},
};

// 71  TabCert.dbf  (no memo file)
// General copy of the works table. One row per certification of a budget.
const FieldSpec gTabCert_dbf_Fields[] = {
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
const TagSpec gTabCert_dbf_Tags[] = {
    {"SERIEA",  "SERIEA+NUMFRAA"},
    {"SERIEB",  "SERIEB+NUMFRAB"},
    {"NUMCERT", "NUMPRE+STR(NUMCERT)"},
    {"DATA",    "NUMPRE+DTOS(DATA)"},
};

// 72  Tarifas.dbf  (no memo file)
// Labour rates of a works per professional category and validity dates.
const FieldSpec gTarifas_dbf_Fields[] = {
    {"NOBRA",     "CHARACTER",    9, 0},
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"TIPPART",   "CHARACTER",    1, 0},
    {"DATA",      "DATE",         8, 0},
    {"HASTADATA", "DATE",         8, 0},
    {"CATPROF",   "CHARACTER",    3, 0},
    {"PCOST",     "NUMERIC",     14, 2},
    {"PFACT",     "NUMERIC",     14, 2},
    {"PHEXT",     "NUMERIC",     14, 2},
};
const TagSpec gTarifas_dbf_Tags[] = {
    {"NOBRA",    "NOBRA+DTOS(DATA)"},
    {"COMPLETO", "NOBRA+NUMPRE+TIPPART+DTOS(DATA)"},
};

// 73  TOTALES.DBF  (memo block 64)
// General copy of the works table. Concepts (resources and item codes) used by each budget.
const FieldSpec gTOTALES_DBF_Fields[] = {
    {"NPRE",      "CHARACTER",    8, 0},
    {"NUMPRE",    "CHARACTER",    4, 0},
    {"CAP",       "CHARACTER",    2, 0},
    {"SUBCAP",    "CHARACTER",    3, 0},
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

// 74  TotalParte.dbf  (no memo file)
// Totals of each work report, sale and cost.
const FieldSpec gTotalParte_dbf_Fields[] = {
    {"NOBRA",      "CHARACTER",    8, 0},
    {"DATA",       "DATE",         8, 0},
    {"NUMPART",    "INTEGER",      4, 0},
    {"TOTALMOBRA", "NUMERIC",     16, 4},
    {"TOTMAT",     "NUMERIC",     16, 4},
    {"TOTALMAUX",  "NUMERIC",     16, 4},
    {"TOTALIND",   "NUMERIC",     16, 4},
    {"TCOSTMOBRA", "NUMERIC",     16, 4},
    {"TCOSTMAT",   "NUMERIC",     16, 4},
    {"TCOSTMAUX",  "NUMERIC",     16, 4},
    {"TCOSTIND",   "NUMERIC",     16, 4},
    {"FACT",       "LOGICAL",      1, 0},
    {"NUMPRE",     "CHARACTER",    4, 0},
    {"TIPO",       "CHARACTER",    1, 0},
    {"DATAFACT",   "DATE",         8, 0},
};
const TagSpec gTotalParte_dbf_Tags[] = {
    {"NUMPART", "NUMPART"},
    {"NOBRA",   "NOBRA+DTOS(DATA)"},
    {"NUMPRE",  "NOBRA+NUMPRE+TIPO+DTOS(DATA)"},
};

// 75  TrabajoInd.dbf  (memo block 64)
// Text of the work done by a subcontractor in a work report.
const FieldSpec gTrabajoInd_dbf_Fields[] = {
    {"NOBRA",    "CHARACTER",    8, 0},
    {"NUMPRE",   "CHARACTER",    4, 0},
    {"TIPO",     "CHARACTER",    1, 0},
    {"DATA",     "DATE",         8, 0},
    {"NUMPARTE", "INTEGER",      4, 0},
    {"CODPROV",  "CHARACTER",    5, 0},
    {"TRABAJO",  "MEMO",        10, 0},
};
const TagSpec gTrabajoInd_dbf_Tags[] = {
    {"PROVEEDOR", "CODPROV+DTOS(DATA)"},
    {"PROVOBRA",  "CODPROV+NOBRA+NUMPRE+DTOS(DATA)"},
    {"PARTE",     "NOBRA+NUMPRE+CODPROV+DTOS(DATA)"},
    {"NOBRA",     "NOBRA+NUMPRE+TIPO+DTOS(DATA)+CODPROV"},
};

// 76  USR.dbf  (no memo file)
// Users: code, name, password, type (2 expert, 3 administrator), personal data, operator flag, the
// rights LSEGURO and LIMPRIMIR, own reports folder, mail account.
const FieldSpec gUSR_dbf_Fields[] = {
    {"CODIGO",     "CHARACTER",    3, 0},
    {"NOMBRE",     "CHARACTER",   45, 0},
    {"PASSWORD",   "CHARACTER",  128, 0},   // a salted password hash, not the password
    {"TIPO",       "INTEGER",      4, 0},
    {"DNI",        "CHARACTER",   20, 0},
    {"DIRECCION",  "CHARACTER",   45, 0},
    {"CP",         "CHARACTER",    5, 0},
    {"POBLACION",  "CHARACTER",   35, 0},
    {"TEL1",       "CHARACTER",   20, 0},
    {"TEL2",       "CHARACTER",   20, 0},
    {"MOVIL",      "CHARACTER",   20, 0},
    {"EMAIL",      "CHARACTER",  255, 0},
    {"WEB",        "CHARACTER",  255, 0},
    {"ISOPERARIO", "LOGICAL",      1, 0},
    {"LSEGURO",    "LOGICAL",      1, 0},
    {"LIMPRIMIR",  "LOGICAL",      1, 0},
    {"DIRINFORM",  "CHARACTER",  255, 0},
    {"GMAIL",      "CHARACTER",  255, 0},
    {"PASSGMAIL",  "CHARACTER",   50, 0},
};
const TagSpec gUSR_dbf_Tags[] = {
    {"CODIGO", "CODIGO"},
};

// 77  Vencimientos.dbf  (no memo file)
// Due dates of account entries and invoices.
const FieldSpec gVencimientos_dbf_Fields[] = {
    {"APUNT",   "NUMERIC",      6, 0},
    {"TIPCUEN", "CHARACTER",    1, 0},
    {"CODIPRO", "CHARACTER",    5, 0},
    {"DATAFRA", "DATE",         8, 0},
    {"DATAVTO", "DATE",         8, 0},
    {"DESCRIP", "CHARACTER",   80, 0},
    {"IMPORT",  "NUMERIC",     14, 4},
    {"PAGAT",   "LOGICAL",      1, 0},
    {"BANC",    "CHARACTER",    4, 0},
    {"NUMEMP",  "CHARACTER",    3, 0},
    {"SERIE",   "CHARACTER",    4, 0},
    {"NUMFACT", "CHARACTER",    6, 0},
    {"IMP",     "LOGICAL",      1, 0},
};
const TagSpec gVencimientos_dbf_Tags[] = {
    {"APUNT",   "APUNT"},
    {"TIPCUEN", "TIPCUEN+DTOS(DATAVTO)+BANC"},
    {"PROV",    "TIPCUEN+CODIPRO+DTOS(DATAVTO)"},
    {"BANC",    "TIPCUEN+BANC+DTOS(DATAVTO)"},
    {"FACTURA", "NUMEMP+SERIE+NUMFACT+DTOS(DATAVTO)"},
};

const TableSpec kGeneralTables[] = {
    { 0, "ACCESOS.dbf",           0, gACCESOS_dbf_Fields, gACCESOS_dbf_Tags},
    { 1, "ads_err.dbf",           0, gads_err_dbf_Fields, kNoTags},
    { 2, "ANTICIP.dbf",           0, gANTICIP_dbf_Fields, gANTICIP_dbf_Tags},
    { 3, "Bancos.dbf",            0, gBancos_dbf_Fields, gBancos_dbf_Tags},
    { 4, "CabExistencias.dbf",   64, gCabExistencias_dbf_Fields, gCabExistencias_dbf_Tags},
    { 5, "CABOFERTA.dbf",       512, cCABOFERTA_dbf_Fields, cCABOFERTA_dbf_Tags},
    { 6, "Calendari.dbf",         0, gCalendari_dbf_Fields, gCalendari_dbf_Tags},
    { 7, "CAPCOST.dbf",          64, gCAPCOST_dbf_Fields, gCAPCOST_dbf_Tags},
    { 8, "Categorias.dbf",        0, gCategorias_dbf_Fields, gCategorias_dbf_Tags},
    { 9, "Clientes.DBF",         64, gClientes_DBF_Fields, gClientes_DBF_Tags},
    {10, "CODCERT.dbf",          64, gCODCERT_dbf_Fields, gCODCERT_dbf_Tags},
    {11, "CODPOS.dbf",            0, gCODPOS_dbf_Fields, gCODPOS_dbf_Tags},
    {12, "Codpre.DBF",           64, gCodpre_DBF_Fields, gCodpre_DBF_Tags},
    {13, "CONCDESCOMP.DBF",      64, cCONCDESCOMP_DBF_Fields, cCONCDESCOMP_DBF_Tags},
    {14, "Concept.DBF",           0, gConcept_DBF_Fields, gConcept_DBF_Tags},
    {15, "Config.DBF",            0, gConfig_DBF_Fields, kNoTags},
    {16, "DataParte.dbf",         0, gDataParte_dbf_Fields, gDataParte_dbf_Tags},
    {17, "DBCAPITULO.dbf",      512, gDBCAPITULO_dbf_Fields, gDBCAPITULO_dbf_Tags},
    {18, "DBCodpre.DBF",         64, gDBCodpre_DBF_Fields, gDBCodpre_DBF_Tags},
    {19, "DBDESCOMP.DBF",         0, gDBDESCOMP_DBF_Fields, gDBDESCOMP_DBF_Tags},
    {20, "DESCOMP.DBF",          64, gDESCOMP_DBF_Fields, cDESCOMP_DBF_Tags},
    {21, "DESTAJOS.dbf",          0, gDESTAJOS_dbf_Fields, gDESTAJOS_dbf_Tags},
    {22, "DetExistencias.dbf",    0, gDetExistencias_dbf_Fields, gDetExistencias_dbf_Tags},
    {23, "DetFraCli.dbf",        64, gDetFraCli_dbf_Fields, gDetFraCli_dbf_Tags},
    {24, "DetFraCompra.dbf",      0, gDetFraCompra_dbf_Fields, gDetFraCompra_dbf_Tags},
    {25, "DETOFERTA.dbf",        64, gDETOFERTA_dbf_Fields, cDETOFERTA_dbf_Tags},
    {26, "DETSUPERF.dbf",         0, gDETSUPERF_dbf_Fields, gDETSUPERF_dbf_Tags},
    {27, "DIRECCIONES.dbf",      64, gDIRECCIONES_dbf_Fields, gDIRECCIONES_dbf_Tags},
    {28, "EPIPERSONAL.dbf",      64, gEPIPERSONAL_dbf_Fields, gEPIPERSONAL_dbf_Tags},
    {29, "FABRICANTES.dbf",       0, gFABRICANTES_dbf_Fields, kNoTags},
    {30, "Facturas.dbf",          0, gFacturas_dbf_Fields, gFacturas_dbf_Tags},
    {31, "Familias.dbf",          0, gFamilias_dbf_Fields, gFamilias_dbf_Tags},
    {32, "FITPRE.DBF",           64, cFITPRE_DBF_Fields, cFITPRE_DBF_Tags},
    {33, "FPAGO.DBF",             0, gFPAGO_DBF_Fields, gFPAGO_DBF_Tags},
    {34, "GRUPOS.dbf",            0, gGRUPOS_dbf_Fields, gGRUPOS_dbf_Tags},
    {35, "Infcontrol.DBF",        0, gInfcontrol_DBF_Fields, gInfcontrol_DBF_Tags},
    {36, "ListSaldos.dbf",        0, gListSaldos_dbf_Fields, gListSaldos_dbf_Tags},
    {37, "MATDESCOMP.dbf",        0, gMATDESCOMP_dbf_Fields, gMATDESCOMP_dbf_Tags},
    {38, "Materiales.dbf",       64, gMateriales_dbf_Fields, gMateriales_dbf_Tags},
    {39, "MEDIC.DBF",             0, gMEDIC_DBF_Fields, cMEDIC_DBF_Tags},
    {40, "MEDICERT.DBF",          0, gMEDICERT_DBF_Fields, cMEDICERT_DBF_Tags},
    {41, "MONEDAS.dbf",           0, gMONEDAS_dbf_Fields, gMONEDAS_dbf_Tags},
    {42, "NOTACERT.DBF",         64, gNOTACERT_DBF_Fields, cNOTACERT_DBF_Tags},
    {43, "NotaPre.dbf",          64, gNotaPre_dbf_Fields, gNotaPre_dbf_Tags},
    {44, "Obras.DBF",             0, gObras_DBF_Fields, gObras_DBF_Tags},
    {45, "OFERTAS.dbf",           0, gOFERTAS_dbf_Fields, gOFERTAS_dbf_Tags},
    {46, "PAISES.DBF",            0, gPAISES_DBF_Fields, gPAISES_DBF_Tags},
    {47, "ParteDestajos.dbf",     0, gParteDestajos_dbf_Fields, gParteDestajos_dbf_Tags},
    {48, "ParteIndustrial.dbf",  64, gParteIndustrial_dbf_Fields, gParteIndustrial_dbf_Tags},
    {49, "ParteMaterial.dbf",    64, gParteMaterial_dbf_Fields, gParteMaterial_dbf_Tags},
    {50, "PartePersonal.dbf",     0, gPartePersonal_dbf_Fields, gPartePersonal_dbf_Tags},
    {51, "Partes.dbf",           64, gPartes_dbf_Fields, gPartes_dbf_Tags},
    {52, "Personal.dbf",         64, gPersonal_dbf_Fields, gPersonal_dbf_Tags},
    {53, "PrecClient.dbf",        0, gPrecClient_dbf_Fields, gPrecClient_dbf_Tags},
    {54, "PRECPROV.dbf",          0, gPRECPROV_dbf_Fields, gPRECPROV_dbf_Tags},
    {55, "PRLEPIS.dbf",           0, gPRLEPIS_dbf_Fields, gPRLEPIS_dbf_Tags},
    {56, "PRLFORMACIO.dbf",     512, gPRLFORMACIO_dbf_Fields, gPRLFORMACIO_dbf_Tags},
    {57, "PRLPROCLI.dbf",         0, gPRLPROCLI_dbf_Fields, gPRLPROCLI_dbf_Tags},
    {58, "PRLSALUD.dbf",        512, gPRLSALUD_dbf_Fields, gPRLSALUD_dbf_Tags},
    {59, "PROCVES.dbf",          64, gPROCVES_dbf_Fields, kNoTags},
    {60, "Profesiones.dbf",       0, gProfesiones_dbf_Fields, gProfesiones_dbf_Tags},
    {61, "Proveedor.DBF",        64, gProveedor_DBF_Fields, gProveedor_DBF_Tags},
    {62, "RESCERT.dbf",           0, gRESCERT_dbf_Fields, cRESCERT_dbf_Tags},
    {63, "ResumCategoria.dbf",    0, gResumCategoria_dbf_Fields, gResumCategoria_dbf_Tags},
    {64, "Resumen.dbf",          64, gResumen_dbf_Fields, gResumen_dbf_Tags},
    {65, "SaldoInicial.dbf",      0, gSaldoInicial_dbf_Fields, gSaldoInicial_dbf_Tags},
    {66, "Saldos.dbf",           64, gSaldos_dbf_Fields, gSaldos_dbf_Tags},
    {67, "segur.DBF",             0, gsegur_DBF_Fields, kNoTags},
    {68, "SSPERSONAL.dbf",       64, gSSPERSONAL_dbf_Fields, gSSPERSONAL_dbf_Tags},
    {69, "SUBCONT.DBF",          64, cSUBCONT_DBF_Fields, cSUBCONT_DBF_Tags},
    {70, "SubFamilias.dbf",       0, gSubFamilias_dbf_Fields, gSubFamilias_dbf_Tags},
    {71, "TabCert.dbf",           0, gTabCert_dbf_Fields, gTabCert_dbf_Tags},
    {72, "Tarifas.dbf",           0, gTarifas_dbf_Fields, gTarifas_dbf_Tags},
    {73, "TOTALES.DBF",          64, gTOTALES_DBF_Fields, cTOTALES_DBF_Tags},
    {74, "TotalParte.dbf",        0, gTotalParte_dbf_Fields, gTotalParte_dbf_Tags},
    {75, "TrabajoInd.dbf",       64, gTrabajoInd_dbf_Fields, gTrabajoInd_dbf_Tags},
    {76, "USR.dbf",               0, gUSR_dbf_Fields, gUSR_dbf_Tags},
    {77, "Vencimientos.dbf",      0, gVencimientos_dbf_Fields, gVencimientos_dbf_Tags},
};

} // namespace

std::span<const TableSpec> generalTableSpecs()
{
    return kGeneralTables;
}

} // namespace tabledesc
