#pragma once
// The description of one table as the structure check and the rebuild use it:
// file name, memo block size, field-definition text and index tags.

#include <QString>
#include <QVector>

// Option bits of an index tag.
enum AdsTagOption : quint8 {
    ADS_COMPOUND = 1,
    ADS_UNIQUE = 2,
    ADS_DESCENDING = 4,
    ADS_CUSTOM = 8,
};

struct AdsTagDesc {
    quint16 TagIndex = 0;    // 0-based position in the table's tag list
    QString TagName;         // at most 10 characters; blanks, dots and '+' occur
    QString KeyExpression;
    quint8 Options = 0;      // AdsTagOption bits
};

struct AdsTBLDesc {
    QString FileName;          // with its extension, as spelled on disk; matched without case
    quint16 MemoBlockSize = 0; // 0 when the table has no MEMO, BINARY or IMAGE field
    QString FieldList;         // "NAME,TYPE,len,dec;" per field, in table order
    quint16 TagCount = 0;
    QVector<AdsTagDesc> Tags;  // TagCount entries once the table's builder has run
};
