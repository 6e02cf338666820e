/*
 * Keeps an INI file as an ordered list of lines, each with its raw text beside the section, key
 * and value parsed from it. Lookups scan from the top, so the first of two equal keys wins. Reads
 * use the parsed fields while toText joins the raw texts, so an edit must change both together.
 * Edits stay in memory until save writes the whole list through CheckedSaveFile.
 */
#include "platform/IniFile.h"
#include "platform/CheckedSaveFile.h"

#include <QFile>
#include <QStringDecoder>

#include <stdexcept>

namespace platform {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("No se puede leer el fichero %1: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    m_exists = true;
    QByteArray bytes = file.readAll();
    // The mark is removed before decoding, as the Latin-1 fallback would turn it into three
    // characters ahead of the first line. Saving does not put it back.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. A single error makes the whole file be read again as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    parse(text);
}

IniFile IniFile::fromText(const QString &text)
{
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString &text)
{
    m_lines.clear();
    QString section;
    const QStringList raw = text.split(QLatin1Char('\n'));
    for (int i = 0; i < raw.size(); ++i) {
        QString lineText = raw[i];
        if (lineText.endsWith(QLatin1Char('\r')))
            lineText.chop(1);
        // Splitting "a=1\n" leaves an empty last piece; keeping it would add a blank line to the
        // file at every save.
        if (i == raw.size() - 1 && lineText.isEmpty())
            break;   // the final line break
        Line line;
        line.text = lineText;
        const QString trimmed = lineText.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            // "[ Red ] x" gives the section "Red"; what follows the bracket survives only in the
            // raw text.
            section = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            line.header = true;
        } else if (!trimmed.startsWith(QLatin1Char(';')) && lineText.contains(QLatin1Char('='))) {
            // The first "=" divides the line: "url = a=b" gives key "url" and value " a=b",
            // leading space included. A line starting with "=" gets an empty key and so is kept
            // but never found.
            const int eq = lineText.indexOf(QLatin1Char('='));
            line.key = lineText.left(eq).trimmed();
            line.value = lineText.mid(eq + 1);
        }
        // Lines above the first header belong to the section with the empty name.
        line.section = section;
        m_lines.push_back(line);
    }
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (!l.header && !l.key.isEmpty() && sameName(l.section, section) && sameName(l.key, key))
            return int(i);
    }
    return -1;
}

int IniFile::findHeader(const QString &section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].header && sameName(m_lines[i].section, section))
            return int(i);
    return -1;
}

bool IniFile::hasSection(const QString &section) const
{
    return findHeader(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return std::nullopt;
    return m_lines[size_t(i)].value;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return value(section, key).value_or(def);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    bool ok = false;
    // Spaces are trimmed only for the conversion: " 42" reads as 42 here, while readString returns
    // it with its space. "42 px" gives `def`.
    const int n = v->trimmed().toInt(&ok);
    return ok ? n : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    return ok ? n != 0 : def;
}

QStringList IniFile::sections() const
{
    QStringList out;
    // In file order, and a header that appears twice is listed twice.
    for (const Line &l : m_lines)
        if (l.header)
            out << l.section;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    for (const Line &l : m_lines)
        if (!l.header && !l.key.isEmpty() && sameName(l.section, section))
            out << l.key;
    return out;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A line break inside a value would be read back as separate lines on the next load.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw std::runtime_error(QStringLiteral("El valor de %1 no puede ocupar varias líneas").arg(key).toStdString());
    const int i = findKey(section, key);
    if (i >= 0) {
        // The key keeps the spelling of the file, but spaces around it go: writing 2 to "port"
        // turns "Port = 1" into "Port=2".
        Line &l = m_lines[size_t(i)];
        l.value = value;
        l.text = l.key + QLatin1Char('=') + value;
        return;
    }
    Line line;
    line.section = section;
    line.key = key;
    line.value = value;
    line.text = key + QLatin1Char('=') + value;
    int header = findHeader(section);
    // A section not yet present is added at the end of the file, header first.
    if (header < 0) {
        Line h;
        h.header = true;
        h.section = section;
        h.text = QLatin1Char('[') + section + QLatin1Char(']');
        m_lines.push_back(h);
        m_lines.push_back(line);
        return;
    }
    // After the section's last key line.
    size_t at = size_t(header) + 1;
    // Blank lines and comments before the next header stay below the new key. With the header at
    // 0, keys at 1 and 2 and a blank at 3, `at` ends as 3. A section without keys gets it right
    // under its header.
    for (size_t j = at; j < m_lines.size() && !m_lines[j].header; ++j)
        if (!m_lines[j].key.isEmpty())
            at = j + 1;
    m_lines.insert(m_lines.begin() + long(at), line);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    const int i = findKey(section, key);
    if (i >= 0)
        m_lines.erase(m_lines.begin() + i);
}

QString IniFile::toText() const
{
    QString out;
    // Every line ends in CRLF, whatever ending it was read with.
    for (const Line &l : m_lines)
        out += l.text + QStringLiteral("\r\n");
    return out;
}

void IniFile::save(const QString &path)
{
    const QString target = path.isEmpty() ? m_path : path;
    platform::CheckedSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(toText().toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(QStringLiteral("No se puede escribir el fichero %1: %2")
                                     .arg(target, file.errorString())
                                     .toStdString());
    // Reached only after a successful commit: a failed save throws with the path unchanged and the
    // edits still in memory.
    m_path = target;
    m_exists = true;
}

} // namespace platform
