#pragma once
// Program versions. Each program carries the version it was built with; another
// program file (the newer one in the data root, the downloaded installer) states its
// version in a text file beside it, "<program>.version", holding "a.b.c.d".

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace platform {

struct ProgramVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t release = 0;
    uint16_t build = 0;

    // Numbers compare part by part: 1.10.0.0 is newer than 1.9.0.0.
    auto operator<=>(const ProgramVersion &) const = default;

    bool isNull() const { return major == 0 && minor == 0 && release == 0 && build == 0; }
    // The two words of the update list: major << 16 | minor, release << 16 | build.
    uint32_t highWord() const { return uint32_t(major) << 16 | minor; }
    uint32_t lowWord() const { return uint32_t(release) << 16 | build; }
    static ProgramVersion fromWords(uint32_t high, uint32_t low);

    // "a.b.c.d"
    QString toString() const;
    // Four numbers from 0 to 65535 separated by points, nothing else; none otherwise.
    static std::optional<ProgramVersion> parse(const QString &text);
};

// The version this program was built with.
ProgramVersion compiledVersion();

// Where the version of `programPath` is written.
QString versionFilePath(const QString &programPath);

// The version of a program file: this program's own when `programPath` is the running
// executable, else the version file beside it; a null version when there is none or it
// does not hold a version.
ProgramVersion programFileVersion(const QString &programPath);

// Writes the version file beside `programPath` (the build and the installer do this for
// the programs they place in the data root). Raises std::runtime_error on failure.
void writeVersionFile(const QString &programPath, const ProgramVersion &version);

} // namespace platform
