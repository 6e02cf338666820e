// Precompiled for every Qt-based target: the Qt Core headers nearly every file uses.
#pragma once
#ifdef __cplusplus
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#endif
