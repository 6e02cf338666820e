// Makes GoogleTest print Qt values readably in failure messages. Include it in tests
// that compare QString, QByteArray, QVariant or QDate values.
#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << "QByteArray(\"" << b.toStdString() << "\")"; }
inline void PrintTo(const QDate &d, std::ostream *os) { *os << d.toString(Qt::ISODate).toStdString(); }
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << "QVariant(" << v.typeName() << ", " << v.toString().toStdString() << ')';
}
