/*
 * Converts four-part version numbers to text and back, and finds the version of a program on disk.
 * The running program answers with its built-in number, any other with the first line of the text
 * file beside it. Both routes go through parse, and what it rejects becomes the null version
 * 0.0.0.0.
 */
#include "platform/ProgramVersion.h"
#include "platform/CheckedSaveFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

#ifndef BV_VERSION
#define BV_VERSION "0.0.0.0"
#endif

namespace platform {

ProgramVersion ProgramVersion::fromWords(uint32_t high, uint32_t low)
{
    return ProgramVersion{uint16_t(high >> 16), uint16_t(high & 0xFFFF), uint16_t(low >> 16),
                          uint16_t(low & 0xFFFF)};
}

QString ProgramVersion::toString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

std::optional<ProgramVersion> ProgramVersion::parse(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    // Empty parts are kept by split, so "1..2.3" passes this count and fails in the loop, while
    // "1.2.3" is refused here.
    if (parts.size() != 4)
        return std::nullopt;
    uint16_t n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok, 10);
        // The digit test refuses a leading sign, which toUInt would accept: "+1" is not a version
        // part.
        if (!ok || v > 0xFFFF || parts[i].isEmpty() || !parts[i].at(0).isDigit())
            return std::nullopt;
        n[i] = uint16_t(v);
    }
    return ProgramVersion{n[0], n[1], n[2], n[3]};
}

ProgramVersion compiledVersion()
{
    static const ProgramVersion v = ProgramVersion::parse(QStringLiteral(BV_VERSION)).value_or(ProgramVersion{});
    return v;
}

QString versionFilePath(const QString &programPath)
{
    return programPath + QStringLiteral(".version");
}

ProgramVersion programFileVersion(const QString &programPath)
{
    if (programPath.isEmpty())
        return {};
    const QFileInfo info(programPath);
    if (QCoreApplication::instance()) {
        const QFileInfo self(QCoreApplication::applicationFilePath());
        // Canonical paths see through symbolic links. A missing file has an empty one, so without
        // the exists() tests two missing files would compare as equal.
        if (info.exists() && self.exists() && info.canonicalFilePath() == self.canonicalFilePath())
            return compiledVersion();
    }
    QFile file(versionFilePath(programPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.read(256));
    return ProgramVersion::parse(text.section(QLatin1Char('\n'), 0, 0)).value_or(ProgramVersion{});
}

void writeVersionFile(const QString &programPath, const ProgramVersion &version)
{
    platform::CheckedSaveFile file(versionFilePath(programPath));
    if (!file.open(QIODevice::WriteOnly)
        || file.write((version.toString() + QLatin1Char('\n')).toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(
            QStringLiteral("No se puede escribir la versión en %1: %2").arg(file.fileName(), file.errorString()).toStdString());
}

} // namespace platform
