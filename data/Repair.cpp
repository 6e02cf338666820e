/*
 * Words a repair notice in Spanish, logs it, then shows it to the user. Engine notices enter
 * through the listener, pass through reportRepair for their wording and end in tellRepair, which
 * direct callers with a finished text also use. The log writer is shared by the whole process and
 * guarded by a mutex.
 */
#include "data/Repair.h"

#include "data/Prompt.h"
#include "xbase/Repair.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <mutex>

namespace data {

namespace {
std::mutex g_mutex;
LogWriter g_writer;
} // namespace

LogWriter setLogWriter(LogWriter writer)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // After the swap the parameter holds the previous writer, which is what gets returned.
    std::swap(g_writer, writer);
    return writer;
}

void writeLog(const QString &text)
{
    LogWriter writer;
    {
        // Copied under the lock but called outside it, so a writer may call back into setLogWriter
        // or writeLog without deadlocking.
        std::lock_guard<std::mutex> lock(g_mutex);
        writer = g_writer;
    }
    if (writer)
        writer(text);
    else
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

QString repairText(const QString &table, const QString &what)
{
    return QStringLiteral("Se ha reparado la tabla %1: %2.").arg(table, what);
}

void reportRepair(const QString &table, const QString &what)
{
    tellRepair(repairText(table, what));
}

QString spanishList(const QStringList &items)
{
    if (items.size() < 2)
        return items.value(0);
    const QString last = items.last();
    const QString lower = last.toLower();
    // "Partes", "Ingresos" gives "Partes e Ingresos", but "hie" and "hia" keep "y": "agua y
    // hielo".
    const bool soundsI = (lower.startsWith(QLatin1Char('i')) || lower.startsWith(QStringLiteral("hi"))
                          || lower.startsWith(QStringLiteral("í")) || lower.startsWith(QStringLiteral("hí")))
                         && !lower.startsWith(QStringLiteral("hie")) && !lower.startsWith(QStringLiteral("hia"));
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + (soundsI ? QStringLiteral(" e ") : QStringLiteral(" y "))
           + last;
}

void tellRepair(const QString &text)
{
    QString told = text;
    try {
        writeLog(text);
    } catch (const std::exception &e) {
        told += QStringLiteral("\r\nNo se ha podido anotar en el registro de errores: ") + QString::fromUtf8(e.what());
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The lambda owns a copy of the text because it runs after this function has returned.
        QMetaObject::invokeMethod(app, [told] { prompt().warn(told); }, Qt::QueuedConnection);
        return;
    }
    prompt().warn(told);
}

void listenToEngineRepairs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xbase::setRepairListener([](const xbase::RepairNotice &n) {
            reportRepair(QString::fromStdString(n.table), QString::fromStdString(n.what));
        });
    });
}

} // namespace data
