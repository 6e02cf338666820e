#pragma once
// With BV_SCREENSHOTS=<folder> set, a test saves the window it drives as the user sees it
// (`name`.png in that folder), to be looked at; without it nothing is written.

#include <QDir>
#include <QString>
#include <QWidget>

namespace bvtest {

inline void Screenshot(QWidget &w, const QString &name)
{
    const QString shots = qEnvironmentVariable("BV_SCREENSHOTS");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    w.grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace bvtest
