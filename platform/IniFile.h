#pragma once
// Initialisation files of the Windows kind ("[section]" lines, "key=value" lines), read and
// written the way the programs that share them expect: section and key names match without
// regard to case, values are taken exactly as they stand after the "=" (no trimming, no
// quotes removed). Lines starting with ";" are comments. A file that is not UTF-8 is read as
// Latin-1, as older tools wrote it.
//
// Writing keeps every other line of the file as it was, comments included, and replaces the
// file in one step (a reader never sees half a file).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {

class IniFile {
public:
    IniFile() = default;
    // Reads `path`; a missing file gives an empty one (exists() tells). Raises
    // std::runtime_error with a Spanish message when the file exists but cannot be read.
    explicit IniFile(const QString &path);

    static IniFile fromText(const QString &text);

    const QString &path() const { return m_path; }
    bool exists() const { return m_exists; }

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    std::optional<QString> value(const QString &section, const QString &key) const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // The value as a whole number; `def` when absent or not a number.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // "0" is off, any other number on; `def` when absent or not a number.
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void removeKey(const QString &section, const QString &key);

    QString toText() const;
    // Writes to path() (or `path`). Raises std::runtime_error with a Spanish message.
    void save(const QString &path = {});

private:
    struct Line {
        QString text;       // the raw line as read (for comments and blanks)
        QString section;    // the section this line belongs to
        QString key;        // empty: not a key line
        QString value;
        bool header = false;
    };
    void parse(const QString &text);
    int findKey(const QString &section, const QString &key) const;
    int findHeader(const QString &section) const;

    QString m_path;
    bool m_exists = false;
    std::vector<Line> m_lines;
};

} // namespace platform
